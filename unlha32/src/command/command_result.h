// Result codes of Unlha, one per kind of failure (documented in docs/).
#pragma once

#include <cstdint>

namespace unlha {

enum Result : int32_t {
  kOk = 0,
};

}  // namespace unlha
