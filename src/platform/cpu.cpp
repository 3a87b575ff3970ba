/*
 * Maps the CPUID feature bits to the best kernel path and caps it with a process-wide limit, which
 * a ProcessorLimit swaps in and later puts back.
 */
#include "platform/cpu.h"

#include <cpuid.h>

#include <algorithm>
#include <utility>

#include "platform/messages.h"

namespace mivu {
namespace {

std::optional<ProcessorPath> g_processor_limit = ProcessorPath::sse2;

unsigned read_feature_word() {
  unsigned eax, ebx, ecx, edx;
  return __get_cpuid(1, &eax, &ebx, &ecx, &edx) ? edx : 0;
}

}  // namespace

std::optional<ProcessorPath> processor_path_for(unsigned feature_word) {
  if (!(feature_word & bit_MMX)) return std::nullopt;
  if (!(feature_word & bit_SSE)) return ProcessorPath::mmx;
  return feature_word & bit_SSE2 ? ProcessorPath::sse2 : ProcessorPath::sse;
}

std::optional<ProcessorPath> detect_cpu_features() {
  static const std::optional<ProcessorPath> processor = processor_path_for(read_feature_word());
  // An empty optional orders below any path, so none on either side wins; an sse2 processor under
  // an mmx limit gives mmx.
  const std::optional<ProcessorPath> path = std::min(processor, g_processor_limit);
  if (!path) message_box("SSE or MMX should be supported!", "ERROR!");
  return path;
}

ProcessorLimit::ProcessorLimit(std::optional<ProcessorPath> limit)
    : previous_(std::exchange(g_processor_limit, limit)) {}

// Nested limits must end in reverse order, or a stale one is restored.
ProcessorLimit::~ProcessorLimit() { g_processor_limit = previous_; }

}  // namespace mivu
