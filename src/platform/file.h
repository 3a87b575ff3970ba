#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/path.h"

namespace mivu {

// An unbuffered file. Every operation on one that is not open fails.
class File {
 public:
  File() = default;
  File(File&& other) noexcept : handle_(std::exchange(other.handle_, kClosed)) {}
  File& operator=(File other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
  }
  ~File() { (void)close(); }

  // For writing, in place of any file of that name.
  static File create(const Path& name);

  explicit operator bool() const { return handle_ != kClosed; }

  // Each moves all the bytes or fails.
  [[nodiscard]] bool write(const void* bytes, size_t count);
  [[nodiscard]] bool read(void* bytes, size_t count);

  [[nodiscard]] bool seek(uint64_t offset);
  [[nodiscard]] bool close();

 private:
  friend class TemporaryFile;
  static constexpr intptr_t kClosed = -1;

  explicit File(intptr_t handle) : handle_(handle) {}

  intptr_t handle_ = kClosed;
};

// Whether the last open on this thread failed only for want of descriptors or memory, which may
// pass.
bool open_failure_may_pass();

// Owns a file in the temporary directory and deletes it in the end. Any number of them can wait to
// be read.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  TemporaryFile(TemporaryFile&& other) noexcept { std::swap(claim_, other.claim_); }
  TemporaryFile& operator=(TemporaryFile other) noexcept {
    std::swap(claim_, other.claim_);
    return *this;
  }
  ~TemporaryFile();

  // For writing: a file that did not exist, for its owner alone, named by the prefix and a number.
  // Call it once.
  File create(std::string_view prefix);

  // The file that `create` gave must be closed by now.
  File open_for_reading() const;

 private:
#ifdef _WIN32
  File claim_;  // the system deletes the file when this is closed
#else
  NativePath claim_;  // only the name, since descriptors are scarce
#endif
};

}  // namespace mivu
