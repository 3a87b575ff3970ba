#include "platform/thread.h"

#include <windows.h>

#include <system_error>

namespace mivu {
namespace {

using Handle = std::unique_ptr<void, decltype(&CloseHandle)>;

Handle own_or_throw(HANDLE handle) {
  if (!handle) throw std::system_error(static_cast<int>(GetLastError()), std::system_category());
  return Handle(handle, CloseHandle);
}

// The library may be unmapped the moment the event is set, so not even a return may follow. The
// system sets the event, and then ends the thread from within the alertable wait.
void signal_and_exit(HANDLE event) {
  const auto exit_thread = reinterpret_cast<PAPCFUNC>(reinterpret_cast<void*>(ExitThread));
  if (QueueUserAPC(exit_thread, GetCurrentThread(), 0)) {
    SignalObjectAndWait(event, GetCurrentThread(), INFINITE, TRUE);
  }
  SetEvent(event);  // only when the system could not queue the call
}

}  // namespace

// A thread needs the loader lock to start and to end, and whoever unloads the library holds that
// lock. So the start is awaited at once, and the end never: only the worker's last signal is.
struct WorkerThread::State {
  std::function<void()> body;
  Handle started = own_or_throw(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  Handle left = own_or_throw(CreateEventW(nullptr, FALSE, FALSE, nullptr));

  static DWORD WINAPI run(void* argument) {
    const State& state = *static_cast<State*>(argument);
    SetEvent(state.started.get());
    state.body();
    signal_and_exit(state.left.get());
    return 0;
  }
};

WorkerThread::WorkerThread(std::function<void()> body) : state_(std::make_unique<State>()) {
  state_->body = std::move(body);
  own_or_throw(CreateThread(nullptr, 0, State::run, state_.get(), 0, nullptr));
  WaitForSingleObject(state_->started.get(), INFINITE);
}

WorkerThread::~WorkerThread() { WaitForSingleObject(state_->left.get(), INFINITE); }

}  // namespace mivu
