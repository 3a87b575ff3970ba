#include "platform/module.h"

#ifndef _WIN32
#pragma GCC visibility push(default)
#endif

extern "C" int plugin_answer() { return 42; }

extern "C" const mivu::NativePath::value_type* plugin_own_directory() {
  static const mivu::NativePath directory = mivu::own_module_directory();
  return directory.c_str();
}
