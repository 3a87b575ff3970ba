#include "platform/cpu.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/processor_paths.h"

namespace mivu {
namespace {

TEST(Processor, EachInstructionSetCountsOnlyWithThoseBeforeIt) {
  constexpr unsigned kMmx = 1 << 23, kSse = 1 << 25, kSse2 = 1 << 26;
  const std::pair<unsigned, std::optional<ProcessorPath>> cases[] = {
      {~kMmx, std::nullopt},        {kMmx, ProcessorPath::mmx},
      {~kSse, ProcessorPath::mmx},  {kMmx | kSse, ProcessorPath::sse},
      {~kSse2, ProcessorPath::sse}, {kMmx | kSse | kSse2, ProcessorPath::sse2},
  };
  for (const auto& [word, path] : cases) EXPECT_EQ(processor_path_for(word), path) << word;
}

TEST(Processor, DetectionFindsThePathOfThisMachine) {
  const char* const expected = std::getenv("MIVU_TEST_PATH");
  EXPECT_EQ(testing::PrintToString(detect_cpu_features().value()), expected ? expected : "sse2");
}

TEST(Processor, WithoutMmxIsReported) {
  const ProcessorLimit limit(std::nullopt);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(detect_cpu_features());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR!: SSE or MMX should be supported!\n");
}

}  // namespace
}  // namespace mivu
