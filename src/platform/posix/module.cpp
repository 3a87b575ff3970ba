#include "platform/module.h"

#include <dlfcn.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace mivu {
namespace {

std::string file_name(std::string_view stem) { return std::string("lib").append(stem) + ".so"; }

void* open_library(const std::string& name) {
  return ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
}

// The file that is mapped where this code lies. The loader would give the name that it was asked
// for, which may be relative to a directory that is no longer the current one.
std::string get_own_module() {
  const auto address = reinterpret_cast<uintptr_t>(&get_own_module);
  std::ifstream mappings("/proc/self/maps");
  for (std::string line; std::getline(mappings, line);) {
    uintptr_t begin, end;
    if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR, &begin, &end) != 2) continue;
    const size_t name = line.find('/');
    if (address >= begin && address < end && name != line.npos) return line.substr(name);
  }
  return {};
}

}  // namespace

Module::~Module() {
  if (handle_) ::dlclose(handle_);
}

Module Module::load_from(const NativePath& directory, std::string_view stem) {
  // Any other name would be taken from the current directory.
  if (!directory.starts_with('/')) return {};
  return Module(open_library(directory + '/' + file_name(stem)));
}

Module Module::load_by_search(std::string_view stem) {
  return Module(open_library(file_name(stem)));
}

void* Module::find(const char* name) const { return handle_ ? ::dlsym(handle_, name) : nullptr; }

NativePath own_module_directory() {
  const std::string file = get_own_module();
  return file.substr(0, file.rfind('/') + 1);
}

const NativePath& read_codec_path() {
  static const NativePath path = [] {
    const char* const directory = ::secure_getenv("MIVU_CODEC_PATH");
    return directory ? directory : "";
  }();
  return path;
}

}  // namespace mivu
