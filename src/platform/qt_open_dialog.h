// The Open dialog, modal: Qt's own file dialog, whatever the desktop offers,
// so that its filters behave the same everywhere.
#pragma once

#include "core/services.h"

namespace platform {

class QtOpenDialog : public core::OpenDialogService {
 public:
  // Filters come in the program's form, "caption(patterns)". The caption is
  // shown as it stands; the patterns ignore case, and "*.*" matches every
  // name, also one without a dot.
  std::optional<QString> openFile(const core::OpenDialogRequest& request) override;
};

}  // namespace platform
