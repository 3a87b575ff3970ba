#pragma once

#include <signal.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "support/guarded_buffer.h"

namespace mivu {

// Memory that holds the thread which first touches it, until that is released. One at a time, and
// not on Windows.
class PageTrap {
 public:
  explicit PageTrap(size_t size, const void* contents = nullptr) : buffer_(size, Guard::kBefore) {
    if (contents) std::memcpy(data(), contents, size);
    caught_ = released_ = false;
    struct sigaction action = {};
    action.sa_handler = hold;
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGSEGV, &action, &previous_);
    mprotect(data(), size, PROT_NONE);
  }

  ~PageTrap() { sigaction(SIGSEGV, &previous_, nullptr); }

  uint8_t* data() const { return buffer_.data(); }

  void wait_for_catch() const {
    while (!caught_) std::this_thread::yield();
  }

  void release() {
    mprotect(data(), buffer_.size(), PROT_READ | PROT_WRITE);
    released_ = true;
  }

 private:
  static void hold(int) {
    caught_ = true;
    while (!released_) std::this_thread::yield();
  }

  static inline std::atomic<bool> caught_, released_;
  GuardedBuffer buffer_;
  struct sigaction previous_;
};

}  // namespace mivu
