#include "support/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#endif

namespace mivu {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
// Windows tests run under Wine, with the root of the machine as their current drive. So but for its
// backslashes a name below this directory means the same to a test and to a native tool.
fs::path scratch_parent() { return "/tmp"; }

int run_in_shell(std::string command) {
  using Spawn = LONG WINAPI(const char* const arguments[], int wait);
  const auto spawn = reinterpret_cast<Spawn*>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll"), "__wine_unix_spawnvp")));
  std::replace(command.begin(), command.end(), '\\', '/');
  const char* const arguments[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  return spawn ? spawn(arguments, TRUE) : -1;
}

void set_variable(const char* name, const char* value) { _putenv_s(name, value ? value : ""); }
#else
fs::path scratch_parent() { return fs::temp_directory_path(); }

int run_in_shell(const std::string& command) { return std::system(command.c_str()); }

void set_variable(const char* name, const char* value) {
  value ? setenv(name, value, 1) : unsetenv(name);
}
#endif

}  // namespace

Bytes read_file(const fs::path& name) {
  std::error_code missing;
  const uintmax_t size = fs::file_size(name, missing);
  Bytes bytes(missing ? 0 : size);
  std::ifstream(name, std::ios::binary).read(reinterpret_cast<char*>(bytes.data()), bytes.size());
  return bytes;
}

void write_file(const fs::path& name, std::span<const uint8_t> bytes) {
  std::ofstream(name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

Bytes run_command(const std::string& command) {
  const ScratchDirectory scratch;
  const fs::path output = scratch / "output";
  EXPECT_EQ(run_in_shell(command + " > \"" + output.string() + '"'), 0) << command;
  return read_file(output);
}

ScopedVariable::ScopedVariable(const char* name, const char* value) : name_(name) {
  if (const char* previous = std::getenv(name)) previous_ = previous;
  set_variable(name, value);
}

ScopedVariable::~ScopedVariable() { set_variable(name_, previous_ ? previous_->c_str() : nullptr); }

ScratchDirectory::ScratchDirectory() {
  // Asked once, so that no scratch directory comes to lie in a SpillDirectory.
  static const fs::path parent = scratch_parent();
  do {
    path_ = parent / ("mivu-test-" + std::to_string(std::random_device()()));
  } while (!fs::create_directory(path_));
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::vector<std::string> ScratchDirectory::file_names() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

#ifndef _WIN32
namespace {

uint64_t exchange_limit(int resource, uint64_t value) {
  rlimit limit;
  getrlimit(resource, &limit);
  const uint64_t previous = std::exchange(limit.rlim_cur, value);
  EXPECT_EQ(setrlimit(resource, &limit), 0);
  return previous;
}

}  // namespace

ResourceLimit::ResourceLimit(int resource, uint64_t limit)
    : resource_(resource), previous_(exchange_limit(resource, limit)) {}

ResourceLimit::~ResourceLimit() { exchange_limit(resource_, previous_); }

FileSizeLimit::FileSizeLimit(uint64_t bytes) : ResourceLimit(RLIMIT_FSIZE, bytes) {
  std::signal(SIGXFSZ, SIG_IGN);
}
#endif

}  // namespace mivu
