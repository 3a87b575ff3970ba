/*
 * Turns frames that arrive in display order into pictures in coded order, holding back those that
 * become B pictures until the anchor after them is coded. encode_video_frame stores a frame in the
 * held ring, codes what is due, or does both; drain_held_frames codes the rest before
 * end_video_sequence closes the stream. The picture type follows from coding.picture_counter, a
 * position in coded order, while frames_taken gives a position in display order. The sink is told
 * of each picture as soon as the shared writer holds it.
 */
#include "video/video_encoder.h"

#include <algorithm>
#include <utility>

#include "video/gop.h"

namespace mivu {
namespace {

void record_rates(VideoStreamInfo& info, const VideoParams& params) {
  info.rate400 = rate400(params.bit_rate);
  // These divisions drop the remainder, where rate400 rounds up. A constant 1'200'000 bit/s gives
  // a rate of 3000 and a peak a tenth higher, 3300.
  info.average_rate400 = params.vbr ? params.average_rate / 400 : info.rate400;
  info.peak_rate400 = params.vbr ? params.maximum_rate / 400 : info.rate400 * 11 / 10;
}

// Also the display number of the next frame, which is why hold_frame reads it before its push adds
// to held.count.
int64_t frames_taken(const VideoEncoder& encoder) {
  return encoder.coding.picture_counter + encoder.held.count;
}

// How many frames wait before an anchor. The first and the last of a short stream are anchors.
int frames_to_hold(const VideoParams& params) {
  const int b_pictures = params.reference_distance - 1;
  // With M at 3, an unknown total gives 2, and a total of 2 gives 0: the second frame is then
  // coded at once as the closing anchor.
  return params.total_frames > 0 ? std::min(b_pictures, params.total_frames - 2) : b_pictures;
}

// Whether the held frames are all that is left of a closed GOP.
bool held_frames_end_gop(const VideoEncoder& encoder) {
  // Asks about the incoming frame, not about the next picture to be coded.
  return encoder.params.closed_gop && starts_gop(encoder.params, frames_taken(encoder));
}

void advance_vbv(VideoEncoder& encoder, PictureType type) {
  update_vbv(encoder.coding.rate, type, encoder.stream.writer, encoder.stream.info.head_length);
}

void put_sequence_headers(VideoEncoder& encoder) {
  BitWriter& writer = encoder.stream.writer;
  mark_gop_headers(encoder.coding.units);
  put_sequence_header(writer, encoder.params);
  // MPEG-2 wants the sequence extension directly after the sequence header; a stream without one
  // reads as MPEG-1.
  if (is_mpeg2(encoder.params.kind)) {
    put_sequence_extension(writer, encoder.params);
    put_sequence_display_extension(writer, encoder.params);
  }
}

void save_stream_head(VideoStream& stream) {
  const std::span<const uint8_t> head = bit_writer_bytes(stream.writer);
  // A head longer than head_bytes is cut to the size of that array.
  stream.info.head_length = std::min(head.size(), stream.info.head_bytes.size());
  std::copy_n(head.begin(), stream.info.head_length, stream.info.head_bytes.begin());
}

void start_gop(VideoEncoder& encoder) {
  const int64_t start = encoder.coding.picture_counter;
  // In the first GOP the VBV update comes after the headers are written and before
  // save_stream_head sets head_length; in later ones it comes before the headers are repeated. The
  // saved head stops short of the GOP header.
  if (start == 0) {
    put_sequence_headers(encoder);
    if (!encoder.params.user_data.empty()) put_user_data(encoder.stream.writer, encoder.params);
    advance_vbv(encoder, PictureType::i);
    save_stream_head(encoder.stream);
  } else {
    advance_vbv(encoder, PictureType::i);
    put_sequence_headers(encoder);
  }
  init_gop_rate_control(encoder.coding.rate, start, gop_pictures(encoder.params, start));
  put_gop_header(encoder.stream.writer, encoder.params, start);
}

bool hand_over(const VideoEncoder& encoder, PictureSink& sink) {
  const PictureCoding& coding = encoder.coding;
  // Reads what the last encode left in coding, so it must run before another picture is begun. The
  // period is in seconds, 0.04 at 25 frames/s.
  return sink.picture_coded({.type = coding.header.picture_coding_type,
                             .temporal_reference = coding.header.temporal_reference,
                             .pictures_in_gop = coding.units.pictures_in_gop,
                             .frame_period = 1 / frame_rate(encoder.params.frame_rate_code)});
}

bool code_anchor(VideoEncoder& encoder, const InputFrame& frame, PictureSink& sink) {
  if (starts_gop(encoder.params, encoder.coding.picture_counter)) {
    start_gop(encoder);
    encoder.kernels.encode_i_picture(encoder.coding, frame);
  } else {
    advance_vbv(encoder, PictureType::p);
    encoder.kernels.encode_p_picture(encoder.coding, frame, encoder.new_reference);
  }
  // The older reference drops out. If frame.picture was old_reference itself, as in
  // encode_video_frame, this merely swaps the two.
  encoder.old_reference = std::exchange(encoder.new_reference, frame.picture);
  return hand_over(encoder, sink);
}

bool code_oldest_held_frame(VideoEncoder& encoder, PictureSink& sink) {
  advance_vbv(encoder, PictureType::b);
  encoder.kernels.encode_b_picture(encoder.coding, pop_oldest_input(encoder.held),
                                   encoder.old_reference, encoder.new_reference);
  return hand_over(encoder, sink);
}

void hold_frame(VideoEncoder& encoder, const uint8_t* frame, int64_t stamp, PictureSink& sink) {
  const int64_t number = frames_taken(encoder);
  convert_input_frame(encoder.converter, push_input_frame(encoder.held, number, stamp), frame);
  sink.frame_held(stamp);
}

}  // namespace

// Initialisation follows the order of declaration, so the params member is ready for kernels,
// converter and held, which read it after the argument has been moved from.
VideoEncoder::VideoEncoder(VideoParams video_params, ProcessorPath path, VideoStream& video_stream)
    : params(std::move(video_params)),
      kernels(install_kernels(path, params.kind)),
      stream(video_stream),
      converter(params, kernels),
      held(picture_geometry(params), params.reference_distance - 1),
      anchor_stores{FrameStore(picture_geometry(params)), FrameStore(picture_geometry(params))},
      new_reference(anchor_stores[0].picture()),
      old_reference(anchor_stores[1].picture()),
      coding(params, kernels, stream) {
  record_rates(stream.info, params);
}

bool takes_another_frame(const VideoEncoder& encoder) {
  const int total = encoder.params.total_frames;
  return !encoder.drained && (total < 1 || frames_taken(encoder) < total);
}

bool encode_video_frame(VideoEncoder& encoder, const uint8_t* frame, int64_t stamp,
                        PictureSink& sink) {
  // The very first frame is never held. With M at 3 and anchors at coded positions 0, 1 and 4,
  // frames 1 and 2 wait, frame 3 is coded ahead of them, and the coded order becomes 0 3 1 2 6 4
  // 5.
  if (frames_taken(encoder) > 0 && encoder.held.count < frames_to_hold(encoder.params)) {
    hold_frame(encoder, frame, stamp, sink);
    return true;
  }

  bool handed_on = true;
  if (held_frames_end_gop(encoder)) {
    while (encoder.held.count > 0) handed_on &= code_oldest_held_frame(encoder, sink);
  }
  if (is_anchor(encoder.params, encoder.coding.picture_counter)) {
    // No B picture needs the older reference any more.
    const InputFrame anchor = {encoder.old_reference, frames_taken(encoder), stamp};
    convert_input_frame(encoder.converter, anchor.picture, frame);
    handed_on &= code_anchor(encoder, anchor, sink);
  } else {
    // Coding comes first because it frees the place in the ring, which was made for M - 1 frames,
    // that the new frame takes. The &= keeps an earlier failure without skipping the call.
    handed_on &= code_oldest_held_frame(encoder, sink);
    hold_frame(encoder, frame, stamp, sink);
  }
  return handed_on;
}

bool drain_held_frames(VideoEncoder& encoder, PictureSink& sink) {
  bool handed_on = true;
  while (encoder.held.count > 0) {
    // Set only if something was held; from then on takes_another_frame refuses.
    encoder.drained = true;
    // The newest frame becomes the anchor, so that the remaining ones have a later reference. With
    // 4 and 5 held and an anchor due, 5 is coded as P and then 4 as B.
    handed_on &= is_anchor(encoder.params, encoder.coding.picture_counter)
                     ? code_anchor(encoder, pop_newest_input(encoder.held), sink)
                     : code_oldest_held_frame(encoder, sink);
  }
  return handed_on;
}

void end_video_sequence(VideoEncoder& encoder) {
  if (encoder.coding.picture_counter == 0) return;
  // Written before the last access unit is closed, so that the end code still falls within it.
  put_sequence_end(encoder.stream.writer);
  close_last_access_unit(encoder.coding.units);
}

}  // namespace mivu
