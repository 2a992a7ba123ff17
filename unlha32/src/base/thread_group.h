// The threads of one piece of work, joined on every way out.
//
// std::thread's constructor throws std::system_error when the system gives no
// thread, and a std::thread destroyed before it was joined ends the whole
// process (std::terminate): a library must not do that to its caller. Every
// thread that a job of the engine starts goes through a ThreadGroup, which
// turns the refusal into Error(NoThread) and joins the threads it started
// when it goes, an exception included. Threads that wait for a signal to end
// must be given it before the group goes.
#pragma once

#include <functional>
#include <thread>
#include <vector>

namespace lha {

class ThreadGroup {
 public:
  ThreadGroup() = default;
  ~ThreadGroup() { join(); }
  ThreadGroup(const ThreadGroup&) = delete;
  ThreadGroup& operator=(const ThreadGroup&) = delete;

  // Runs `work` on a thread of its own. Throws Error(NoThread) when the
  // system gives none; the threads started before run on.
  void start(std::function<void()> work);
  // Waits for every thread started so far.
  void join();

 private:
  std::vector<std::thread> threads_;
};

}  // namespace lha
