/*
 * Codes one picture of each type in two stages: first the macroblocks are measured or searched for
 * motion, then `code_picture` writes the headers and the slices. The first stage fills
 * `coding.macroblocks`, from which rate control and the slices then work, so the stages cannot
 * change places. `PictureCoding` carries the bit writer, the rate control and the picture counter
 * from one picture to the next.
 */
#include "video/picture_coder.h"

#include "video/activity.h"
#include "video/slice_coder.h"

namespace mivu {
namespace {

// Entry 0 belongs to P pictures, and B pictures use the entries after it. In an open GOP with a
// reference distance of 3, the pictures coded at counters 5 and 6 are the first and second B
// picture between their anchors, and take entries 1 and 2.
const MotionRangeEntry& b_picture_ranges(const PictureCoding& coding) {
  const VideoParams& params = coding.params;
  const int64_t counter = coding.picture_counter;
  return params.motion_ranges[1 + (params.closed_gop ? counter % params.gop_length % 2
                                                     : (counter - 2) % params.reference_distance)];
}

// Codes a picture whose macroblocks have been decided on.
template <MpegVersion version, PictureType type>
void code_picture(PictureCoding& coding, const InputFrame& frame, const References& references,
                  const MotionRangeEntry& ranges) {
  const int64_t counter = coding.picture_counter;
  coding.header = {
      .picture_coding_type = type,
      .temporal_reference = static_cast<int>(frame.number - gop_start(coding.params, counter)),
      .vbv_delay = coding.rate.vbv_delay,
      .forward_f_code = ranges.forward.f_code,
      .backward_f_code = ranges.backward.f_code};
  // Runs before any bit of the picture is written, while the writer still stands at the picture's
  // start.
  update_video_access_units(coding.units, coding.header, frame.stamp);
  put_picture_header(coding.writer, coding.params, coding.header);
  if (version == MpegVersion::mpeg2) {
    put_picture_coding_extension(coding.writer, coding.params, coding.header);
  }

  // Turns the macroblocks' activities into a target and a starting quantiser, so it has to come
  // after the search and before the first slice.
  init_picture_rate_control(coding.rate, type, counter, coding.macroblocks);
  SliceCoder<version, type> slices(coding, frame.picture, references);
  for (int row = 0; row < coding.geometry.rows; ++row) slices.code_slice(row);
  // The bits are counted before the alignment, so the padding is not charged to the picture. The
  // counter must still be this picture's own, which is why it goes up last.
  update_picture_rate_control(coding.rate, type, counter, bit_writer_bit_count(coding.writer));

  bit_writer_align(coding.writer);
  ++coding.picture_counter;
}

}  // namespace

// Members are initialised in the order of their declaration, and later ones use earlier ones:
// `macroblocks` needs `geometry`, which needs `params`. The parameters, the kernels and the stream
// are held by reference and must outlive this object.
PictureCoding::PictureCoding(const VideoParams& video_params, const KernelTable& kernel_table,
                             VideoStream& stream)
    : params(video_params),
      kernels(kernel_table),
      writer(stream.writer),
      geometry(picture_geometry(params)),
      macroblocks(geometry.macroblocks()),
      motion(kernels, geometry, params.reference_distance),
      rate(params),
      units{stream, params} {}

template <MpegVersion version>
void encode_i_picture(PictureCoding& coding, const InputFrame& frame) {
  coding.motion.b_position = 0;
  measure_picture_activity(coding.kernels, coding.geometry, frame.picture.y, coding.macroblocks);
  code_picture<version, PictureType::i>(coding, frame, {}, {});
}

template <MpegVersion version>
void encode_p_picture(PictureCoding& coding, const InputFrame& frame, const Picture& reference) {
  const MotionRangeEntry& ranges = coding.params.motion_ranges[0];
  estimate_motion_p_picture(coding.motion, ranges, frame.picture.y, reference.y,
                            coding.macroblocks);
  code_picture<version, PictureType::p>(coding, frame, {.forward = reference}, ranges);
}

template <MpegVersion version>
void encode_b_picture(PictureCoding& coding, const InputFrame& frame, const Picture& forward,
                      const Picture& backward) {
  const MotionRangeEntry& ranges = b_picture_ranges(coding);
  // When the buffer runs low, the picture skips the search and repeats a reference, which costs
  // few bits. Rate control then leaves its complexity out of what it learns.
  if (coding.rate.underflow) {
    repeat_reference_in_b_picture(coding.motion, coding.macroblocks);
  } else {
    estimate_motion_b_picture(coding.motion, ranges, frame.picture.y, forward.y, backward.y,
                              coding.macroblocks);
  }
  code_picture<version, PictureType::b>(coding, frame, {forward, backward}, ranges);
}

// The templates are defined only here, so the names that the header offers for both versions link
// because of these instantiations.
template void encode_i_picture<MpegVersion::mpeg1>(PictureCoding&, const InputFrame&);
template void encode_i_picture<MpegVersion::mpeg2>(PictureCoding&, const InputFrame&);
template void encode_p_picture<MpegVersion::mpeg1>(PictureCoding&, const InputFrame&,
                                                   const Picture&);
template void encode_p_picture<MpegVersion::mpeg2>(PictureCoding&, const InputFrame&,
                                                   const Picture&);
template void encode_b_picture<MpegVersion::mpeg1>(PictureCoding&, const InputFrame&,
                                                   const Picture&, const Picture&);
template void encode_b_picture<MpegVersion::mpeg2>(PictureCoding&, const InputFrame&,
                                                   const Picture&, const Picture&);

}  // namespace mivu
