// Most forms of a kernel give the same results, so only their addresses tell that a processor gets
// neither one that it cannot run nor a slower one than it could.

#include "video/kernel_table.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "motion/kernels/tables.h"
#include "support/processor_paths.h"
#include "video/kernels/forms.h"

namespace mivu {
namespace {

#define EXPECT_FORMS(slot, mmx, sse, sse2) \
  EXPECT_EQ(table.slot, of_path(slot##_##mmx, slot##_##sse, slot##_##sse2))

TEST(KernelTable, HoldsTheFormsOfItsPath) {
  for (const ProcessorPath path : {ProcessorPath::mmx, ProcessorPath::sse, ProcessorPath::sse2}) {
    for (const StreamKind kind : {StreamKind::mpeg1, StreamKind::mpeg2}) {
      SCOPED_TRACE(testing::PrintToString(path));
      const auto of_path = [&](auto... forms) {
        return std::array{forms...}[static_cast<int>(path)];
      };
      const KernelTable& table = install_kernels(path, kind);
      EXPECT_FORMS(rgb24_to_420, mmx, mmx, mmx);
      EXPECT_FORMS(rgb32_to_420, mmx, mmx, mmx);
      EXPECT_FORMS(copy_planar420, c, c, c);
      EXPECT_FORMS(uyvy_to_420, mmx, mmx, mmx);
      EXPECT_FORMS(yuy2_to_420, mmx, sse, sse);
      EXPECT_FORMS(get_block8, mmx, mmx, sse2);
      EXPECT_FORMS(get_block16, mmx, mmx, sse2);
      EXPECT_FORMS(put_block8, mmx, mmx, sse2);
      EXPECT_FORMS(put_block16, mmx, mmx, sse2);
      EXPECT_FORMS(fdct, mmx, mmx, sse2);
      EXPECT_FORMS(idct, mmx, mmx, sse2);
      EXPECT_FORMS(idct_put, c, c, sse2);
      EXPECT_FORMS(idct_add, c, c, sse2);
      EXPECT_FORMS(fdct_quant_intra_mpeg1, mmx, sse, sse2);
      EXPECT_FORMS(fdct_quant_intra_mpeg2, mmx, sse, sse2);
      EXPECT_FORMS(fdct_quant_non_intra_mpeg1, mmx, sse, sse2);
      EXPECT_FORMS(fdct_quant_non_intra_mpeg2, mmx, sse, sse2);
      EXPECT_FORMS(iquant_intra, mmx, mmx, sse2);

      // The motion forms have names only within the file of their instruction set.
      const MotionKernels& motion = table;
      EXPECT_EQ(std::memcmp(&motion, &motion_kernels(path), sizeof motion), 0);
      EXPECT_EQ(motion.activity16,
                of_path(kMmxMotionKernels, kSseMotionKernels, kSse2MotionKernels).activity16);
    }
  }
}

}  // namespace
}  // namespace mivu
