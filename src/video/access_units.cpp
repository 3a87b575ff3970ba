#include "video/access_units.h"

#include <algorithm>

namespace mivu {
namespace {

// Where the next start code will stand.
uint64_t next_byte(const AccessUnitCutter& cutter) {
  return (bit_writer_bit_count(cutter.stream.writer) + 7) / 8;
}

void close_unit(AccessUnitCutter& cutter, uint64_t end) {
  if (cutter.current.picture_type == PictureType::none) return;
  cutter.current.size = static_cast<uint32_t>(end - cutter.current_start);
  cutter.current_start = end;
  if (cutter.stream.multiplexed) cutter.stream.units.push(cutter.current);
}

// A picture is shown one period after its frame's stamp, and decoded as many periods before that as
// reordering has brought it forward, plus one.
void stamp_unit(const AccessUnitCutter& cutter, VideoAccessUnit& unit, int temporal_reference,
                int64_t host_stamp) {
  const double period = frame_period_ticks(cutter.params.frame_rate_code);
  const double pts = static_cast<double>(host_stamp) + period;
  const double dts = pts - (temporal_reference - cutter.pictures_in_gop + 1) * period + 0.5;
  unit.pts = timecode_from_double(cutter.params.kind, pts);
  unit.dts = timecode_from_double(cutter.params.kind, dts);
}

// An anchor whose frame came after a gap in the stamps must still be decoded before the B pictures
// whose frames came before it.
void keep_decoding_order(AccessUnitCutter& cutter, const VideoAccessUnit& next) {
  VideoAccessUnit& anchor = cutter.current;
  if (anchor.picture_type == PictureType::b || next.picture_type != PictureType::b) return;
  if (anchor.dts.negative || anchor.dts.base < next.dts.base) return;
  const double period = frame_period_ticks(cutter.params.frame_rate_code);
  anchor.dts = timecode_from_double(cutter.params.kind, timecode_to_double(next.dts) - period);
}

// A unit with headers takes the last bytes of the picture before along, unless a pause in the
// stamps would then hold that picture up.
uint64_t start_with_headers(const AccessUnitCutter& cutter, const VideoAccessUnit& next) {
  constexpr uint64_t kLeadBytes = 4;
  constexpr double kPause = kTicksPerSecond / 2;
  const double gap = timecode_to_double(next.dts) - timecode_to_double(cutter.current.dts);
  return *cutter.headers_start - std::min(*cutter.headers_start, gap > kPause ? 0 : kLeadBytes);
}

}  // namespace

void mark_gop_headers(AccessUnitCutter& cutter) {
  cutter.headers_start = next_byte(cutter);
  cutter.pictures_in_gop = 0;
}

void update_video_access_units(AccessUnitCutter& cutter, const PictureHeader& picture,
                               int64_t host_stamp) {
  const bool has_headers = cutter.headers_start.has_value();
  VideoAccessUnit next = {.picture_type = picture.picture_coding_type,
                          .has_sequence_header = has_headers,
                          .has_gop_header = has_headers};
  stamp_unit(cutter, next, picture.temporal_reference, host_stamp);
  const uint64_t picture_start = next_byte(cutter);
  const uint64_t start = has_headers ? start_with_headers(cutter, next) : picture_start;
  next.header_length = static_cast<uint32_t>(picture_start - start);

  keep_decoding_order(cutter, next);
  close_unit(cutter, start);
  cutter.current = next;
  cutter.headers_start.reset();
  ++cutter.pictures_in_gop;
}

void close_last_access_unit(AccessUnitCutter& cutter) { close_unit(cutter, next_byte(cutter)); }

}  // namespace mivu
