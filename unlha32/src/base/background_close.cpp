#include "base/background_close.h"

#include <unistd.h>

#include <thread>

namespace lha {

void closeInBackground(int fd) {
  if (fd < 0) return;
  try {
    std::thread([fd] { ::close(fd); }).detach();
  } catch (...) {
    ::close(fd);  // no thread to be had: close here
  }
}

}  // namespace lha
