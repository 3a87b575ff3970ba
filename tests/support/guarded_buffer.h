#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <span>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace mivu {

enum class Guard { kBefore, kAfter };

inline constexpr Guard kGuards[] = {Guard::kBefore, Guard::kAfter};

// Zeroed bytes that lie flush against an inaccessible page, so that touching the byte before the
// first, or the one after the last, crashes the test. The guarded end is page-aligned.
class GuardedBuffer {
 public:
  GuardedBuffer(size_t size, Guard guard)
      : size_(size), room_((size / kFence + 1) * kFence), mapping_(map_between_fences(room_)) {
    data_ = mapping_ + kFence + (guard == Guard::kAfter ? room_ - size : 0);
  }

  ~GuardedBuffer() {
#ifdef _WIN32
    VirtualFree(mapping_, 0, MEM_RELEASE);
#else
    munmap(mapping_, room_ + 2 * kFence);
#endif
  }

  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;

  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  std::span<uint8_t> bytes() const { return {data_, size_}; }

 private:
  static constexpr size_t kFence = 64 * 1024;  // whole pages on every system

  static uint8_t* map_between_fences(size_t room) {
#ifdef _WIN32
    auto* mapping =
        static_cast<uint8_t*>(VirtualAlloc(nullptr, room + 2 * kFence, MEM_RESERVE, PAGE_NOACCESS));
    if (!mapping || !VirtualAlloc(mapping + kFence, room, MEM_COMMIT, PAGE_READWRITE)) {
      throw std::bad_alloc();
    }
#else
    auto* mapping = static_cast<uint8_t*>(
        mmap(nullptr, room + 2 * kFence, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (mapping == MAP_FAILED || mprotect(mapping + kFence, room, PROT_READ | PROT_WRITE) != 0) {
      throw std::bad_alloc();
    }
#endif
    return mapping;
  }

  size_t size_;
  size_t room_;
  uint8_t* mapping_;
  uint8_t* data_;
};

}  // namespace mivu
