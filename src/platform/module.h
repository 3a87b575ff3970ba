#pragma once

#include <string_view>
#include <utility>

#include "platform/path.h"

namespace mivu {

// A loaded dynamic library. It is named by its stem: "X" is X.dll on Windows and libX.so elsewhere.
class Module {
 public:
  Module() = default;
  Module(Module&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Module& operator=(Module other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
  }
  ~Module();

  // Nothing is loaded from an empty directory name. On Windows the library's imports come from
  // its own directory and the system's, or where the system cannot keep to those, from them first.
  static Module load_from(const NativePath& directory, std::string_view stem);

  // By the system's own search, but never from the current directory, nor on Windows from PATH.
  // There nothing is found where the system has no search that leaves those out.
  static Module load_by_search(std::string_view stem);

  explicit operator bool() const { return handle_ != nullptr; }

  // Null when the library has no such entry point.
  void* find(const char* name) const;

 private:
  explicit Module(void* handle) : handle_(handle) {}

  void* handle_ = nullptr;
};

// Where the file that holds this code lies; empty when that cannot be told.
NativePath own_module_directory();

// The directory that the installation names for codecs, or empty. It is read once in a process.
const NativePath& read_codec_path();

}  // namespace mivu
