/*
 * Gathers, for each processor path, the kernels and the picture coders of both MPEG versions, and
 * hands out the table that fits. The tables are built once, on the first call.
 */
#include "video/kernel_table.h"

#include "video/picture_coder.h"

namespace mivu {
namespace {

struct TablesOfPath {
  TablesOfPath(ProcessorPath path)
      : mpeg1{video_kernels(path), motion_kernels(path), encode_i_picture_mpeg1,
              encode_p_picture_mpeg1, encode_b_picture_mpeg1},
        mpeg2{video_kernels(path), motion_kernels(path), encode_i_picture_mpeg2,
              encode_p_picture_mpeg2, encode_b_picture_mpeg2} {}

  KernelTable mpeg1;
  KernelTable mpeg2;
};

}  // namespace

const KernelTable& install_kernels(ProcessorPath path, StreamKind kind) {
  // The path's value is the index, so this order must match the enumerators of ProcessorPath.
  static const TablesOfPath tables[] = {ProcessorPath::mmx, ProcessorPath::sse,
                                        ProcessorPath::sse2};
  const TablesOfPath& of_path = tables[static_cast<int>(path)];
  return is_mpeg2(kind) ? of_path.mpeg2 : of_path.mpeg1;
}

}  // namespace mivu
