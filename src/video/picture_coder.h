#pragma once

#include <vector>

#include "motion/motion_estimation.h"
#include "video/access_units.h"
#include "video/block_vlc.h"
#include "video/kernel_table.h"
#include "video/rate_control.h"

namespace mivu {

// What the picture coders share, and carry from one picture to the next.
struct PictureCoding {
  PictureCoding(const VideoParams&, const KernelTable&, VideoStream&);

  const VideoParams& params;
  const KernelTable& kernels;
  BitWriter& writer;
  const PictureGeometry geometry;
  std::vector<MacroblockInfo> macroblocks;
  MotionSearch motion;
  RateControlState rate;
  AccessUnitCutter units;
  PictureHeader header;         // of the latest picture
  int64_t picture_counter = 0;  // pictures coded so far
};

// Each codes one picture, from its header to its last slice. The caller has run update_vbv.
template <MpegVersion version>
void encode_i_picture(PictureCoding& coding, const InputFrame& frame);
template <MpegVersion version>
void encode_p_picture(PictureCoding& coding, const InputFrame& frame, const Picture& reference);
template <MpegVersion version>
void encode_b_picture(PictureCoding& coding, const InputFrame& frame, const Picture& forward,
                      const Picture& backward);

inline constexpr auto encode_i_picture_mpeg1 = encode_i_picture<MpegVersion::mpeg1>;
inline constexpr auto encode_p_picture_mpeg1 = encode_p_picture<MpegVersion::mpeg1>;
inline constexpr auto encode_b_picture_mpeg1 = encode_b_picture<MpegVersion::mpeg1>;
inline constexpr auto encode_i_picture_mpeg2 = encode_i_picture<MpegVersion::mpeg2>;
inline constexpr auto encode_p_picture_mpeg2 = encode_p_picture<MpegVersion::mpeg2>;
inline constexpr auto encode_b_picture_mpeg2 = encode_b_picture<MpegVersion::mpeg2>;

}  // namespace mivu
