#include "fs/resolve.h"

#include <sys/stat.h>

namespace unlha {

bool pathExists(const std::string& path) {
  if (path.empty()) return false;
  struct stat st;
  if (path.back() == '/') return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  return lstat(path.c_str(), &st) == 0;
}

std::string joinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::string parentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string lastComponent(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace unlha
