/*
 * Resolves the archiver's entry points with dlopen and dlsym on first use, then sends each command
 * through the richest one found. entry() caches the pointers and moves the handle into library_,
 * which keeps them valid as long as the binding lives. It writes these members without a lock, so
 * load() has to return before other threads use call().
 */
#include "platform/unlha_binding.h"

#include <dlfcn.h>

#include <QByteArray>
#include <QFile>
#include <cstring>
#include <vector>

namespace platform {

UnlhaBinding::UnlhaBinding(QStringList candidates, LoadFailure onLoadFailure)
    : candidates_(std::move(candidates)), onLoadFailure_(std::move(onLoadFailure)) {}

void SharedLibraryTraits::release(Handle handle) { dlclose(handle); }

UnlhaBinding::~UnlhaBinding() = default;

QStringList UnlhaBinding::defaultCandidates(const QString& programDirectory) {
  return {programDirectory + u'/' + kLibraryFileName, kLibraryFileName};
}

UnlhaBinding::EntryPoint UnlhaBinding::entry() {
  if (entry_ != nullptr) return entry_;
  QString reasons;
  for (const QString& candidate : candidates_) {
    // Closes at the end of the round unless moved into library_, so a candidate lacking the entry
    // point does not stay open.
    SharedLibrary library(dlopen(QFile::encodeName(candidate).constData(), RTLD_NOW | RTLD_LOCAL));
    if (!library) {
      // dlerror() describes the latest failure, so it is read before the next dlopen.
      reasons += u'\n' + QString::fromLocal8Bit(dlerror());
      continue;
    }
    if (void* symbol = dlsym(library.get(), "Unlha")) {
      entry_ = reinterpret_cast<EntryPoint>(symbol);
      progressEntry_ = reinterpret_cast<ProgressEntryPoint>(dlsym(library.get(), "UnlhaWithProgress"));
      reportEntry_ = reinterpret_cast<ReportEntryPoint>(dlsym(library.get(), "UnlhaWithReport"));
      freeReport_ = reinterpret_cast<FreeReport>(dlsym(library.get(), "UnlhaFreeReport"));
      // A report has to be given back through UnlhaFreeReport; without that function call() uses
      // the buffer entries instead.
      if (freeReport_ == nullptr) reportEntry_ = nullptr;
      library_ = std::move(library);
      return entry_;
    }
    reasons += u'\n' + candidate + QStringLiteral(": 入口 Unlha がありません。");
  }
  onLoadFailure_(QStringLiteral("書庫ライブラリ %1 を読み込めません。%2").arg(kLibraryName, reasons));
  return nullptr;
}

core::ArchiverReply UnlhaBinding::unlha(const QString& command, int bufferSize, core::ArchiverAction /*action*/) {
  // An empty Progress tests false, so no callback is passed on.
  return call(command, bufferSize, Progress());
}

core::ArchiverReply UnlhaBinding::call(const QString& command, int bufferSize, const Progress& progress) {
  core::ArchiverReply reply;
  if (entry() == nullptr) {  // only when the failure handler returned (tests)
    reply.result = kLibraryMissing;
    return reply;
  }
  // The locale's narrow encoding: UTF-8 on this platform.
  const QByteArray narrow = command.toLocal8Bit();
  // Without captures the lambda converts to a C function pointer; the Progress object travels as
  // `context` and has to outlive the call.
  const UnlhaProgressCallback tell = [](void* context, const char* member, uint64_t done, uint64_t total) -> int32_t {
    return (*static_cast<const Progress*>(context))(QString::fromLocal8Bit(member), done, total) ? 1 : 0;
  };
  if (reportEntry_ != nullptr) {
    char* report = nullptr;
    uint64_t size = 0;
    reply.result = reportEntry_(0, narrow.constData(), progress ? tell : nullptr, const_cast<Progress*>(&progress),
                                &report, &size);
    if (report != nullptr) reply.output = QString::fromLocal8Bit(report, static_cast<qsizetype>(size));
    freeReport_(report);
    return reply;
  }
  // Zero-filled, so a call that writes nothing yields an empty output.
  std::vector<char> buffer(static_cast<size_t>(bufferSize), '\0');
  if (progress && progressEntry_ != nullptr) {
    reply.result =
        progressEntry_(0, narrow.constData(), buffer.data(), bufferSize, tell, const_cast<Progress*>(&progress));
  } else {
    reply.result = entry_(0, narrow.constData(), buffer.data(), bufferSize);
  }
  // Up to the first NUL, or the whole buffer when it holds none; never beyond.
  const void* nul = std::memchr(buffer.data(), '\0', buffer.size());
  const size_t length = nul ? static_cast<const char*>(nul) - buffer.data() : buffer.size();
  reply.output = QString::fromLocal8Bit(buffer.data(), static_cast<qsizetype>(length));
  return reply;
}

}  // namespace platform
