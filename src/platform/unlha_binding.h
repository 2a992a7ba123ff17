// The binding to the archiver library: loads libunlha32.so at the first call,
// from the program's directory first and then from the system's library path,
// converts texts at the boundary and owns the output buffers.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "core/services.h"

namespace platform {

class UnlhaBinding : public core::ArchiverLibrary {
 public:
  using EntryPoint = int32_t (*)(int32_t, const char*, char*, int32_t);
  // Told once when the library cannot be used; it does not return (the real
  // handler shows the error box and ends the program).
  using LoadFailure = std::function<void(const QString& message)>;

  // `candidates`: the library files to try, in order (a bare file name goes
  // through the system's library path).
  UnlhaBinding(QStringList candidates, LoadFailure onLoadFailure);
  ~UnlhaBinding() override;

  // The program directory's library first, then the system's.
  static QStringList defaultCandidates(const QString& programDirectory);

  core::ArchiverReply unlha(const QString& command, int bufferSize) override;

 private:
  EntryPoint entry();

  QStringList candidates_;
  LoadFailure onLoadFailure_;
  void* handle_ = nullptr;
  EntryPoint entry_ = nullptr;
};

inline const QString kLibraryFileName = QStringLiteral("libunlha32.so");

}  // namespace platform
