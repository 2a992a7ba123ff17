#include "base/thread_group.h"

#include <system_error>

#include "base/error.h"

namespace lha {

void ThreadGroup::start(std::function<void()> work) {
  threads_.reserve(threads_.size() + 1);  // so that a started thread always finds its place
  try {
    threads_.emplace_back(std::move(work));
  } catch (const std::system_error& e) {
    throw Error(ErrorKind::NoThread, e.code().value(), "");
  }
}

void ThreadGroup::join() {
  for (std::thread& thread : threads_)
    if (thread.joinable()) thread.join();
  threads_.clear();
}

}  // namespace lha
