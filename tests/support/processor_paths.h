#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "platform/cpu.h"

namespace mivu {

inline void PrintTo(ProcessorPath path, std::ostream* out) {
  constexpr const char* kNames[] = {"mmx", "sse", "sse2"};
  *out << kNames[static_cast<int>(path)];
}

// Every path that this processor can run.
inline std::vector<ProcessorPath> runnable_paths() {
  std::vector<ProcessorPath> paths;
  for (const ProcessorPath path : {ProcessorPath::mmx, ProcessorPath::sse, ProcessorPath::sse2}) {
    if (path <= detect_cpu_features()) paths.push_back(path);
  }
  return paths;
}

// Reads the x87 tag word, since an emulator lets arithmetic succeed on a full stack.
inline bool mmx_state_is_empty() {
  uint32_t environment[7];
  asm volatile("fnstenv %0" : "=m"(environment));
  return (environment[2] & 0xFFFF) == 0xFFFF;
}

}  // namespace mivu
