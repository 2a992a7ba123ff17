// The attribute query of a path on this platform: 16 for a directory, 32 for
// any other existing object.
#pragma once

#include "core/services.h"

namespace platform {

class StatAttributeQuery : public core::AttributeQuery {
 public:
  std::optional<int> attributes(const QString& path) override;
};

}  // namespace platform
