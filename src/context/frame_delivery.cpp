/*
 * Carries the coded pictures and audio of a stream to the host as numbered, stamped records. Video
 * and audio each have a channel, built on a queue or on a ring of blocks by the encoder mode. The
 * producer is first admitted, then writes into the channel's room, often through a bit writer that
 * is lent it, and finally pushes the bytes. Host stamps of video wait beside the channels until
 * their picture is coded. The consumer's calls pop records or report how full the channels are.
 */
#include "context/frame_delivery.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/messages.h"
#include "stream/timecode.h"

namespace mivu {
namespace {

constexpr uint32_t kRingBlocks = 100;
constexpr uint32_t kLiveRecordLimit = 10;

// Taking a frame is a promise to deliver it and those that are held, whatever the host does next.
// A picture always fits the reserve of a queue's buffer, whereas audio may have to begin a new one.
constexpr uint32_t kMaxHeldFrames = 2;
// The frame itself and the two that may be held: 3 buffers.
constexpr size_t kBuffersForFrame = 1 + kMaxHeldFrames;
// Beyond what a queue can promise, a long push counts on the worker to keep up.
constexpr size_t buffers_for_audio(size_t records) {
  // A push of 5 records asks for 6 buffers, or for kMostPromisedBuffers if that is less.
  return std::min(1 + records, kMostPromisedBuffers);
}
constexpr uint32_t kSpareVideoBlocks = kMaxHeldFrames + 1;  // and the one that the host is copying

RecordChannel make_channel(const DeliverySettings& settings, const QueueShape& shape,
                           uint32_t spare_blocks) {
  // Each mode other than MIVU_ENCODER_QUEUES gets a ring, where the record limits play no part.
  if (settings.encoder_mode != MIVU_ENCODER_QUEUES) return {kRingBlocks, spare_blocks};
  return {shape, settings.live ? kLiveRecordLimit : settings.record_limit};
}

uint32_t record_type(PictureType type) {
  switch (type) {
    case PictureType::i: return MIVU_RECORD_I_PICTURE;
    case PictureType::p: return MIVU_RECORD_P_PICTURE;
    default: return MIVU_RECORD_B_PICTURE;
  }
}

// A reference picture is made of the frame on offer, or in a drain of the newest held one.
int64_t take_host_stamp(FrameDelivery& delivery, PictureType type) {
  // Coding order differs from the order of arrival. With frames 1 and 2 held and 3 on offer, the P
  // picture takes 3, and the B pictures after it take 1 and 2.
  if (type == PictureType::b) return pts_ring_pop(delivery.held_stamps);
  // The exchange empties the offer, so that one stamp cannot serve two pictures.
  const std::optional<int64_t> offered = std::exchange(delivery.offered_stamp, std::nullopt);
  return offered ? *offered : pts_ring_pop_newest(delivery.held_stamps);
}

// From units of 100 ns to 27 MHz ticks, saturating.
int64_t host_stamp_to_ticks(int64_t stamp) {
  constexpr uint64_t kLatest = std::numeric_limits<int64_t>::max();
  if (stamp < 0) return 0;
  // Multiplies by 2.7 without overflow: 333667 gives 33366 * 27 = 900882, and 7 * 27 / 10 = 18
  // more, so 900900. The cap on the tens lies just past the latest tick once multiplied, so the
  // minimum below settles on kLatest.
  const uint64_t tens = std::min<uint64_t>(stamp / 10, kLatest / 27 + 1);
  return static_cast<int64_t>(std::min(tens * 27 + stamp % 10 * 27 / 10, kLatest));
}

// Every frame period is a whole number of ticks, so this is exact for any stamp.
int64_t decoding_time(const FrameDelivery& delivery, const CodedPicture& picture, int64_t pts) {
  // A B picture is shown as soon as it is decoded, so its two times agree.
  if (picture.type == PictureType::b) return pts;
  const int64_t period = std::llround(picture.frame_period * kTicksPerSecond);
  const int64_t lead = (picture.pictures_in_gop - picture.temporal_reference + 3) * period;
  // The lead is cut to lie from 0 to pts, so that dts is not negative; pts itself is at least 0
  // here. At 25 pictures a second a period is 1080000 ticks. With 5 pictures in the GOP and a
  // temporal reference of 3 the lead is 5 periods, and a pts of 10800000 gives a dts of 5400000.
  const int64_t dts = pts - std::clamp<int64_t>(lead, 0, pts);
  const bool jumps = dts - delivery.previous_dts > period * 6 / 5;
  // A dts more than 1.2 periods past the previous one is pulled back to one period after it:
  // 5400000 after 0 becomes 1080000. A live stream keeps the jump.
  return jumps && !delivery.settings.live ? delivery.previous_dts + period : dts;
}

bool push_picture(FrameDelivery& delivery, const CodedPicture& picture,
                  std::span<const uint8_t> bytes) {
  const int64_t pts = host_stamp_to_ticks(take_host_stamp(delivery, picture.type));
  const int64_t dts = decoding_time(delivery, picture, pts);
  delivery.previous_dts = dts;
  if (bytes.size() >= kMaxPayloadBytes) message_box("video codeing error", "crash");
  const uint32_t number = delivery.video.produced;
  return channel_push(delivery.video,
                      {.type = record_type(picture.type), .number = number, .pts = pts, .dts = dts},
                      bytes);
}

bool finish_channel(RecordChannel& channel) {
  // Numbering starts over for whatever is pushed next.
  channel.produced = 0;
  return channel_finish_input(channel);
}

uint32_t left_num(const FrameDelivery& delivery, const RecordChannel& channel) {
  if (delivery.settings.encoder_mode == MIVU_ENCODER_RINGS) return block_ring_in_use(channel.ring);
  return channel.queue ? channel.queue->m_file.nqueue.load() : 0;
}

}  // namespace

// The channels are built from the member `settings`, so it has to stay declared ahead of them.
FrameDelivery::FrameDelivery(const DeliverySettings& chosen)
    : settings(chosen),
      video(make_channel(settings, kVideoQueue, kSpareVideoBlocks)),
      audio(make_channel(settings, kAudioQueue, 0)) {
  video.current = block_ring_take_free(video.ring);
  if (settings.has_audio) audio.current = block_ring_take_free(audio.ring);
}

bool begin_video_frame(FrameDelivery& delivery, BitWriter& writer, int64_t host_stamp) {
  if (!channel_admit(delivery.video, 1, kBuffersForFrame)) return false;
  // Set only after admission, so a refused frame leaves no stamp behind.
  delivery.offered_stamp = host_stamp;
  bit_writer_lend(writer, channel_room(delivery.video));
  return true;
}

void hold_video_stamp(FrameDelivery& delivery, int64_t host_stamp) {
  // The stamp moves from the offer to the ring. Left in both, it could be given to two pictures.
  delivery.offered_stamp.reset();
  pts_ring_push(delivery.held_stamps, host_stamp);
}

bool deliver_video_picture(FrameDelivery& delivery, BitWriter& writer,
                           const CodedPicture& picture) {
  const std::span<const uint8_t> bytes = bit_writer_take_bytes(writer);
  // A picture without bytes counts as delivered, and no stamp is taken for it.
  const bool delivered = bytes.empty() || push_picture(delivery, picture, bytes);
  // The push may have used up the block, so the writer gets new room for the next picture, even
  // after a failure.
  bit_writer_lend(writer, channel_room(delivery.video));
  return delivered;
}

bool begin_audio_records(FrameDelivery& delivery, BitWriter& writer, size_t records) {
  const bool admitted = channel_admit(delivery.audio, records, buffers_for_audio(records));
  // On refusal the writer is lent nothing, so it cannot go on writing into the channel.
  bit_writer_lend(writer, admitted ? channel_room(delivery.audio) : std::span<uint8_t>());
  return admitted;
}

bool deliver_audio_frames(FrameDelivery& delivery, BitWriter& writer, int64_t audio_clock) {
  const std::span<const uint8_t> bytes = bit_writer_take_bytes(writer);
  // The next block may go to the host as a packet, without the writer's knowledge.
  bit_writer_lend(writer, {});
  return deliver_audio_packet(delivery, MIVU_RECORD_AUDIO, bytes, audio_clock);
}

std::span<uint8_t> begin_audio_packet(FrameDelivery& delivery) {
  if (!channel_admit(delivery.audio, 1, buffers_for_audio(1))) return {};
  return channel_room(delivery.audio);
}

bool deliver_audio_packet(FrameDelivery& delivery, uint32_t type, std::span<const uint8_t> payload,
                          int64_t stamp) {
  // Returns before a number is given out, so an empty packet leaves no gap.
  if (payload.empty()) return true;
  const int64_t pts = std::max<int64_t>(stamp, 0);
  // Audio numbers run one ahead of the count, whereas video numbers equal it: from a count of 0
  // the first are 1 and 0. The stamp goes in without the conversion to ticks that video stamps
  // get, only raised to 0 if negative.
  const uint32_t number = delivery.audio.produced + 1;
  return channel_push(delivery.audio, {.type = type, .number = number, .pts = pts, .dts = pts},
                      payload);
}

size_t audio_record_capacity(const FrameDelivery& delivery) {
  return delivery.audio.queue ? largest_payload(kAudioQueue) : kMaxPayloadBytes;
}

void set_encoder_buffer_size(FrameDelivery& delivery, uint32_t records) {
  if (delivery.video.queue) frame_queue_set_record_limit(*delivery.video.queue, records);
}

bool end_delivery_input(FrameDelivery& delivery) {
  const bool video_complete = channel_finish_input(delivery.video);
  // Both calls are made before the results are joined, so a failure of video does not keep back
  // the last audio batch.
  const bool audio_complete = channel_finish_input(delivery.audio);
  return video_complete && audio_complete;
}

bool finish_video_delivery(FrameDelivery& delivery) {
  delivery.video.handed_over = false;
  return finish_channel(delivery.video);
}

bool finish_audio_delivery(FrameDelivery& delivery) { return finish_channel(delivery.audio); }

void abort_video_delivery(FrameDelivery& delivery) { block_ring_abort(delivery.video.ring); }
void abort_audio_delivery(FrameDelivery& delivery) { block_ring_abort(delivery.audio.ring); }

void abort_delivery(FrameDelivery& delivery) {
  if (delivery.settings.encoder_mode != MIVU_ENCODER_RINGS) return;
  abort_video_delivery(delivery);
  abort_audio_delivery(delivery);
}

void finish_delivery(FrameDelivery& delivery) {
  delivery.audio.handed_over = false;
  block_ring_finish(delivery.video.ring);
  block_ring_finish(delivery.audio.ring);
}

int32_t get_frame_data(FrameDelivery& delivery, FrameRecord& record) {
  // Any type other than MIVU_WANT_VIDEO asks for audio.
  RecordChannel& channel = record.type == MIVU_WANT_VIDEO ? delivery.video : delivery.audio;
  return channel_pop(channel, record) ? MIVU_FRAME_DATA : MIVU_FRAME_NONE;
}

uint32_t get_video_num(const FrameDelivery& delivery) { return channel_count(delivery.video); }
uint32_t get_audio_num(const FrameDelivery& delivery) { return channel_count(delivery.audio); }

uint32_t get_video_left_num(const FrameDelivery& delivery) {
  return left_num(delivery, delivery.video);
}

uint32_t get_audio_left_num(const FrameDelivery& delivery) {
  return left_num(delivery, delivery.audio);
}

void is_buffer_full(const FrameDelivery& delivery, uint32_t& audio_full, uint32_t& video_full) {
  // Without a queue, as with the rings, both flags come out as 0.
  audio_full = delivery.audio.queue && frame_queue_is_full(*delivery.audio.queue);
  video_full = delivery.video.queue && frame_queue_is_full(*delivery.video.queue);
}

}  // namespace mivu
