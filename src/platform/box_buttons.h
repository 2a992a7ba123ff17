// Object names that the buttons of the message and input boxes carry, so that
// tests can find and press them.
#pragma once

namespace platform {

inline constexpr const char* kButtonOk = "ok";
inline constexpr const char* kButtonCancel = "cancel";
inline constexpr const char* kButtonYes = "yes";
inline constexpr const char* kButtonNo = "no";

}  // namespace platform
