// Modal message boxes with the program's Japanese buttons.
#pragma once

#include <QWidget>

#include "core/services.h"
#include "platform/box_buttons.h"

namespace platform {

class QtMessageBox : public core::MessageBoxService {
 public:
  int messageBox(const QString& text, core::Buttons buttons, core::Icon icon, const QString& title,
                 const QString& detail = QString(), const QString& report = QString()) override;
};

}  // namespace platform
