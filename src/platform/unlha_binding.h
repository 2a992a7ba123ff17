// The binding to the archiver library: loads libunlha32.so.1 at the first
// call, from the program's directory first and then from the system's library
// path, converts texts at the boundary and owns the output buffers. The
// library is never linked: unlha32.h gives the types of its entry points,
// which are looked up by name.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "core/services.h"
#include "platform/unique_handle.h"
#include "unlha32.h"

namespace platform {

// A library loaded with dlopen, closed once with dlclose.
struct SharedLibraryTraits {
  using Handle = void*;
  static Handle invalid() { return nullptr; }
  static void release(Handle handle);
};
using SharedLibrary = UniqueHandle<SharedLibraryTraits>;

class UnlhaBinding : public core::ArchiverLibrary {
 public:
  using EntryPoint = decltype(&::Unlha);
  using ProgressEntryPoint = decltype(&::UnlhaWithProgress);
  using ReportEntryPoint = decltype(&::UnlhaWithReport);
  using FreeReport = decltype(&::UnlhaFreeReport);
  // The result of a call when the library could not be loaded: no result of
  // the library's own.
  static constexpr int32_t kLibraryMissing = -1;
  // Told the member being worked on and the bytes done of all; answers true
  // to cancel. Runs on the thread that made the call.
  using Progress = std::function<bool(const QString& member, uint64_t done, uint64_t total)>;
  // Told once when the library cannot be used; it does not return (the real
  // handler shows the error box and ends the program).
  using LoadFailure = std::function<void(const QString& message)>;

  // `candidates`: the library files to try, in order (a bare file name goes
  // through the system's library path).
  UnlhaBinding(QStringList candidates, LoadFailure onLoadFailure);
  ~UnlhaBinding() override;
  // Owns the loaded library: one owner, never copied.
  UnlhaBinding(const UnlhaBinding&) = delete;
  UnlhaBinding& operator=(const UnlhaBinding&) = delete;

  // The program directory's library first, then the system's.
  static QStringList defaultCandidates(const QString& programDirectory);

  core::ArchiverReply unlha(const QString& command, int bufferSize, core::ArchiverAction action) override;

  // Loads the library now (on the thread that may show the load failure).
  // True when it is usable; after that, call() may run on any thread.
  bool load() { return entry() != nullptr; }
  // True once loaded when the library reports progress (UnlhaWithProgress or
  // UnlhaWithReport).
  bool reportsProgress() const { return progressEntry_ != nullptr || reportEntry_ != nullptr; }
  // One call like unlha(): through UnlhaWithReport, for the whole report,
  // when the library has it; else through UnlhaWithProgress when the library
  // has that and `progress` is set; else through Unlha. Safe on any thread
  // once load() returned true.
  core::ArchiverReply call(const QString& command, int bufferSize, const Progress& progress);

 private:
  EntryPoint entry();

  QStringList candidates_;
  LoadFailure onLoadFailure_;
  SharedLibrary library_;
  EntryPoint entry_ = nullptr;
  ProgressEntryPoint progressEntry_ = nullptr;
  ReportEntryPoint reportEntry_ = nullptr;
  FreeReport freeReport_ = nullptr;
};

// The file loaded: the soname of the major version the program is built
// against. The messages name the library by its short name.
inline const QString kLibraryFileName = QStringLiteral(UNLHA32_SONAME);
inline const QString kLibraryName = QStringLiteral("libunlha32.so");

}  // namespace platform
