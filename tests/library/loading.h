#pragma once

#include <filesystem>

#include "mivu/mivu.h"
#include "platform/module.h"

// An export of the loaded library, by its name.
#define CALL(library, name) reinterpret_cast<decltype(&name)>((library).find(#name))

namespace mivu {

inline Module load_library() {
  return Module::load_from(std::filesystem::absolute(LIBRARY_DIRECTORY).native(), "mivu");
}

}  // namespace mivu
