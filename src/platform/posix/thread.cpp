/*
 * Runs the body on a std::thread that the destructor joins, so destruction blocks until the body
 * returns.
 */
#include "platform/thread.h"

#include <thread>

namespace mivu {

struct WorkerThread::State {
  std::thread thread;
};

WorkerThread::WorkerThread(std::function<void()> body) : state_(std::make_unique<State>()) {
  state_->thread = std::thread(std::move(body));
}

WorkerThread::~WorkerThread() { state_->thread.join(); }

}  // namespace mivu
