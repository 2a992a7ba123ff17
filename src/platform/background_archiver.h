// Archiver calls that never freeze the program. Each call runs on a thread
// of its own while the user-interface thread goes on painting; no input
// reaches any window meanwhile (it is dropped, not queued for later), and a
// call that lasts longer than `windowDelay` shows the progress window, whose
// キャンセル cancels it. unlha() still returns only when the call has ended,
// so its callers run exactly as around a blocking call.
#pragma once

#include <chrono>

#include "core/services.h"
#include "platform/unlha_binding.h"

namespace platform {

class BackgroundArchiver : public core::ArchiverLibrary {
 public:
  static constexpr std::chrono::milliseconds kWindowDelay{500};

  explicit BackgroundArchiver(UnlhaBinding& binding, std::chrono::milliseconds windowDelay = kWindowDelay)
      : binding_(binding), windowDelay_(windowDelay) {}

  core::ArchiverReply unlha(const QString& command, int bufferSize, core::ArchiverAction action) override;

 private:
  UnlhaBinding& binding_;
  std::chrono::milliseconds windowDelay_;
};

}  // namespace platform
