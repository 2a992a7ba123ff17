// The one check through which every bound on untrusted input passes: sizes in
// headers, table counts and code lengths in packed streams, distances of
// matches, positions inside a header. Grep for SAFETY_CHECK to review them all.
//
// A failed check throws lha::Error of the given kind with a short cause; the
// archive reader adds the member's name.
#pragma once

#include "base/error.h"

namespace lha {

[[noreturn]] inline void safetyCheckFailed(ErrorKind kind, const char* cause) { throw Error(kind, cause); }

}  // namespace lha

#define SAFETY_CHECK(condition, kind, cause)                   \
  do {                                                         \
    if (!(condition)) [[unlikely]]                             \
      ::lha::safetyCheckFailed(::lha::ErrorKind::kind, cause); \
  } while (0)
