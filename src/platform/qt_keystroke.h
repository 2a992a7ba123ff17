// Keystrokes sent to the focused widget and processed before returning.
#pragma once

#include "core/services.h"

namespace platform {

class QtKeystroke : public core::KeystrokeService {
 public:
  void sendPageDown() override;
};

}  // namespace platform
