// The modal input box, with the program's Japanese buttons.
#pragma once

#include "core/services.h"
#include "platform/box_buttons.h"

namespace platform {

class QtInputBox : public core::InputBoxService {
 public:
  QString inputBox(const QString& prompt, const QString& title, const QString& defaultText) override;
};

}  // namespace platform
