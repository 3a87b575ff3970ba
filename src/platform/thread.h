#pragma once

#include <functional>
#include <memory>

namespace mivu {

// A thread that can be waited for even while the library is being unloaded, when waiting for a
// std::thread would deadlock on the Windows loader lock.
class WorkerThread {
 public:
  // Throws std::system_error when the system has no thread to give. `body` must not throw.
  explicit WorkerThread(std::function<void()> body);

  // Waits until `body` has returned and the thread runs no more of the library's code.
  ~WorkerThread();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace mivu
