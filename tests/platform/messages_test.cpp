#include "platform/messages.h"

#include <gtest/gtest.h>

namespace mivu {
namespace {

TEST(MessageBoxes, ShowTheirCaptionAndTheirTextAsItStands) {
  testing::internal::CaptureStderr();
  message_box("100%s\n", "\u00C9chec");
  error_box("\u6620\u753B.mpg");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "\u00C9chec: 100%s\nMivu: \u6620\u753B.mpg\n");
}

}  // namespace
}  // namespace mivu
