// Paths of any length. The kernel refuses a path of PATH_MAX bytes or more
// (ENAMETOOLONG), yet a tree may go deeper than that, and packing must read
// every file it was given. These calls open such a path in pieces, each
// below the limit, each from the folder that the piece before reached; the
// components resolve as they would in one call (links inside the path are
// followed, the last component is handled as the call says). A shorter path
// goes to the kernel whole, at no extra cost.
//
// They fail as the system calls do: -1 with errno set.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace unlha {

// open(2) with O_CLOEXEC added.
int openLongPath(const std::string& path, int flags, mode_t mode = 0);

// lstat(2): the last component is not followed.
int lstatLongPath(const std::string& path, struct stat& status);

// readlink(2) into `target`.
int readLinkLongPath(const std::string& path, std::string& target);

}  // namespace unlha
