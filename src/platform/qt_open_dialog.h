// The system's Open dialog, modal.
#pragma once

#include "core/services.h"

namespace platform {

class QtOpenDialog : public core::OpenDialogService {
 public:
  std::optional<QString> openFile(const core::OpenDialogRequest& request) override;
};

}  // namespace platform
