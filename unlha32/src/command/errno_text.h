// The Japanese wording of a system call's failure, shared by every layer that
// names a file it could not read or write.
#pragma once

#include <string>

namespace unlha {

// The cause behind an errno value, in Japanese ("ディスクの空きがありません");
// the number for the values without a wording of their own.
std::string describeErrno(int error);

}  // namespace unlha
