#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace mivu {

using Bytes = std::vector<uint8_t>;

// Empty when there is no such file.
Bytes read_file(const std::filesystem::path& name);
void write_file(const std::filesystem::path& name, std::span<const uint8_t> bytes);

// Runs a shell command and gives its standard output. The test fails unless it exits with 0.
Bytes run_command(const std::string& command);

// Sets an environment variable while it lives; null unsets it.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value);
  ~ScopedVariable();

 private:
  const char* name_;
  std::optional<std::string> previous_;
};

// A new directory, which goes with all that is in it.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

  // Sorted.
  std::vector<std::string> file_names() const;

 private:
  std::filesystem::path path_;
};

// While it lives, the library's temporary files go here.
class SpillDirectory : public ScratchDirectory {
  ScopedVariable tmp_{"TMP", path().string().c_str()};
};

#ifndef _WIN32
// Lowers one of the process's RLIMIT_... while it lives.
class ResourceLimit {
 public:
  ResourceLimit(int resource, uint64_t limit);
  ~ResourceLimit();

 private:
  int resource_;
  uint64_t previous_;
};

// While it lives, a write that would take any file beyond `bytes` fails, as on a full disk.
struct FileSizeLimit : ResourceLimit {
  explicit FileSizeLimit(uint64_t bytes);
};
#endif

}  // namespace mivu
