// Modal message and input boxes with the program's Japanese buttons.
#pragma once

#include <QWidget>

#include "core/services.h"

namespace platform {

class QtMessageBox : public core::MessageBoxService {
 public:
  int messageBox(const QString& text, core::Buttons buttons, core::Icon icon, const QString& title,
                 const QString& detail = QString()) override;
};

class QtInputBox : public core::InputBoxService {
 public:
  QString inputBox(const QString& prompt, const QString& title, const QString& defaultText) override;
};

// Object names the boxes' buttons carry, so that tests can find and press them.
inline constexpr const char* kButtonOk = "ok";
inline constexpr const char* kButtonCancel = "cancel";
inline constexpr const char* kButtonYes = "yes";
inline constexpr const char* kButtonNo = "no";

}  // namespace platform
