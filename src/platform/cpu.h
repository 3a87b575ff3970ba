#pragma once

#include <optional>

namespace mivu {

// The instruction sets that kernels are written for. Each includes the ones before it.
enum class ProcessorPath { mmx, sse, sse2 };

// The best path that the EDX word of CPUID leaf 1 allows, or none without MMX.
std::optional<ProcessorPath> processor_path_for(unsigned feature_word);

// The path for an encoder that opens now. Without MMX it shows a message box and gives none.
[[nodiscard]] std::optional<ProcessorPath> detect_cpu_features();

// For tests and benchmarks: while it lives, encoders that open see a lesser
// processor, or with std::nullopt one without MMX.
class ProcessorLimit {
 public:
  explicit ProcessorLimit(std::optional<ProcessorPath> limit);
  ~ProcessorLimit();
  ProcessorLimit(const ProcessorLimit&) = delete;
  ProcessorLimit& operator=(const ProcessorLimit&) = delete;

 private:
  std::optional<ProcessorPath> previous_;
};

}  // namespace mivu
