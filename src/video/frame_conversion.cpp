/*
 * Converts a host frame to planar 4:2:0 and pads it to whole macroblocks. convert_and_pad() runs
 * the steps: a colour kernel chosen by the input format writes straight into the destination, or
 * into a whole-size intermediate frame from which columns are then taken, and last the edges are
 * repeated. The constructor decides from the sizes and the format which scratch buffers exist, and
 * later steps go by whether they are filled, so the parameters must not change afterwards. The
 * converter keeps references, so the parameters and kernels must outlive it.
 */
#include "video/frame_conversion.h"

#include <algorithm>

namespace mivu {
namespace {

constexpr uint8_t kNeutralChroma = 128;

// How a host format is stored, and the kernel that reads it. The last two fields serve the extra
// pass over an odd last row, so the 1 given for planar input goes unused.
struct Layout {
  VideoKernels::Convert VideoKernels::*kernel;
  int bytes_per_pixel;
  bool bottom_up;
};

Layout layout_of(InputFormat format) {
  switch (format) {
    case InputFormat::rgb24: return {&VideoKernels::rgb24_to_420, 3, true};
    case InputFormat::rgb32: return {&VideoKernels::rgb32_to_420, 4, true};
    case InputFormat::yv12: return {&VideoKernels::copy_planar420, 1, false};
    case InputFormat::uyvy: return {&VideoKernels::uyvy_to_420, 2, false};
    default: return {&VideoKernels::yuy2_to_420, 2, false};
  }
}

PictureGeometry input_geometry(const VideoParams& params) {
  return PictureGeometry::covering(params.input_size.width, params.input_size.height);
}

// Without the further row that an interlaced sequence may need.
PictureGeometry host_geometry(const VideoParams& params) {
  return PictureGeometry::covering(params.coded_size.width, params.coded_size.height);
}

bool narrows(const VideoParams& params) {
  return params.narrow && params.coded_size.width < params.input_size.width;
}

// The part of the coded picture that the host's frame has samples for.
Size visible_luma(const VideoParams& params) {
  return {std::min(params.coded_size.width, params.input_size.width),
          std::min(params.coded_size.height, params.input_size.height)};
}

// A picture of 5 rows needs 3 chroma rows. Packed input yields the third from its repeated last
// row, but planar input brings just 5 / 2 = 2, so the third is left to pad_plane().
Size visible_chroma(const VideoParams& params) {
  const Size luma = visible_luma(params);
  const int rows = (luma.height + 1) / 2;
  const bool planar = params.input_format == InputFormat::yv12;
  return {luma.width / 2, planar ? std::min(rows, params.input_size.height / 2) : rows};
}

void convert_colours(FrameConverter& converter, const Picture& to, const uint8_t* frame, int width,
                     int stride) {
  const auto [src_width, height] = converter.params.input_size;
  const Layout layout = layout_of(converter.params.input_format);
  const VideoKernels::Convert kernel = converter.kernels.*layout.kernel;
  kernel(to.y, to.cb, to.cr, frame, height, src_width, width, stride);
  if (converter.row_pair.empty()) return;

  // The kernel takes rows in pairs, so the last of an odd number is paired with itself.
  const size_t row_bytes = converter.row_pair.size() / 2;
  const uint8_t* last_row = layout.bottom_up ? frame : frame + (height - 1) * row_bytes;
  // The inner copy runs first and returns its end, where the outer one puts the second copy.
  std::copy_n(last_row, row_bytes, std::copy_n(last_row, row_bytes, converter.row_pair.begin()));
  // With 5 rows this pass writes luma rows 4 and 5 and chroma row 2. Row 5 lies below the frame
  // but still inside the padded plane, whose height is even.
  const int chroma_offset = height / 2 * (stride / 2);
  kernel(to.y + (height - 1) * stride, to.cb + chroma_offset, to.cr + chroma_offset,
         converter.row_pair.data(), 2, src_width, width, stride);
}

void take_columns(uint8_t* to, int to_stride, const uint8_t* from, int from_stride, Size size,
                  int step) {
  for (int row = 0; row < size.height; ++row, to += to_stride, from += from_stride) {
    if (step == 1) {
      std::copy_n(from, size.width, to);
    } else {
      for (int column = 0; column < size.width; ++column) to[column] = from[column * step];
    }
  }
}

// Takes every n-th column from the middle of the whole frame, or without narrowing its left part.
void decimate_horizontal(const VideoParams& params, const Picture& to, const Picture& from) {
  const Size luma = visible_luma(params), chroma = visible_chroma(params);
  // From 720 columns to 352 the step is 2 and 720 - 704 = 16 columns are left over, so reading
  // starts at column 8 of luma and 4 of chroma.
  const int step = narrows(params) ? params.input_size.width / luma.width : 1;
  const int offset = narrows(params) ? (params.input_size.width - step * luma.width) / 2 : 0;
  const int to_stride = picture_geometry(params).width();
  const int from_stride = input_geometry(params).width();
  take_columns(to.y, to_stride, from.y + offset, from_stride, luma, step);
  take_columns(to.cb, to_stride / 2, from.cb + offset / 2, from_stride / 2, chroma, step);
  take_columns(to.cr, to_stride / 2, from.cr + offset / 2, from_stride / 2, chroma, step);
}

// Repeats the right and the bottom edge of the visible part.
void pad_plane(uint8_t* plane, Size visible, Size padded) {
  // Only the chroma of a single row or column has no edge to repeat.
  if (visible.width == 0 || visible.height == 0) {
    std::fill_n(plane, padded.width * padded.height, kNeutralChroma);
    return;
  }
  // The right edge comes first, because the rows below are copied from the last visible row over
  // its full padded width.
  for (int row = 0; visible.width < padded.width && row < visible.height; ++row) {
    uint8_t* samples = plane + row * padded.width;
    std::fill(samples + visible.width, samples + padded.width, samples[visible.width - 1]);
  }
  const uint8_t* last_row = plane + (visible.height - 1) * padded.width;
  for (int row = visible.height; row < padded.height; ++row) {
    std::copy_n(last_row, padded.width, plane + row * padded.width);
  }
}

void convert_and_pad(FrameConverter& converter, const Picture& destination, PictureGeometry padded,
                     const uint8_t* frame) {
  const VideoParams& params = converter.params;
  if (converter.whole_frame) {
    const Picture& whole = converter.whole_frame->picture();
    convert_colours(converter, whole, frame, params.input_size.width,
                    input_geometry(params).width());
    decimate_horizontal(params, destination, whole);
  } else {
    // The kernel still writes the whole input height here. Rows beyond the coded height land in
    // the padding and are overwritten below.
    convert_colours(converter, destination, frame, visible_luma(params).width, padded.width());
  }

  pad_plane(destination.y, visible_luma(params), {padded.width(), padded.height()});
  for (uint8_t* plane : {destination.cb, destination.cr}) {
    pad_plane(plane, visible_chroma(params), {padded.chroma_width(), padded.chroma_height()});
  }
}

}  // namespace

FrameConverter::FrameConverter(const VideoParams& video_params, const VideoKernels& video_kernels)
    : params(video_params), kernels(video_kernels) {
  const auto [width, height] = params.input_size;
  // Converting in place writes as many rows as the input has, so a buffer is needed when they
  // exceed the host's padded height. Input of 480 rows for a coded height of 476 still fits, as
  // the macroblocks reach 480.
  if (narrows(params) || height > host_geometry(params).height()) {
    whole_frame.emplace(input_geometry(params));
  }
  if (height % 2 != 0 && params.input_format != InputFormat::yv12) {
    row_pair.resize(2 * width * layout_of(params.input_format).bytes_per_pixel);
  }
}

void convert_input_frame(FrameConverter& converter, const Picture& destination,
                         const uint8_t* frame) {
  convert_and_pad(converter, destination, picture_geometry(converter.params), frame);
}

void convert_frame(FrameConverter& converter, const Picture& destination, const uint8_t* frame) {
  convert_and_pad(converter, destination, host_geometry(converter.params), frame);
}

}  // namespace mivu
