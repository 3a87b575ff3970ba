#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "mivu/mivu.h"
#include "stream/bit_writer.h"
#include "stream/coded_picture.h"
#include "stream/pts_ring.h"
#include "stream/record_channel.h"

namespace mivu {

struct DeliverySettings {
  uint32_t encoder_mode = MIVU_ENCODER_QUEUES;
  bool live = false;            // MIVU_EX_LIVE, which overrides the record limit
  uint32_t record_limit = 200;  // 1 to 65535
  bool has_audio = true;
};

// Hands the coded pictures and the audio of one stream to the host as frame records. One thread at
// a time produces, and one for each of video and audio may consume beside it.
struct FrameDelivery {
  // Throws when memory or threads run out.
  explicit FrameDelivery(const DeliverySettings& chosen);

  const DeliverySettings settings;
  RecordChannel video;
  RecordChannel audio;

  // Host stamps, in units of 100 ns.
  std::optional<int64_t> offered_stamp;  // of the newest frame, until it is coded or held
  PtsRing held_stamps;

  int64_t previous_dts = 0;
};

// ---- The producer's side

// Announces a frame that the encoder will take, and lends the empty writer a block. On failure the
// frame must be refused.
[[nodiscard]] bool begin_video_frame(FrameDelivery& delivery, BitWriter& writer,
                                     int64_t host_stamp);

// The frame was held back for reordering.
void hold_video_stamp(FrameDelivery& delivery, int64_t host_stamp);

// Empties the writer into a record. Held frames may be drained without begin_video_frame.
[[nodiscard]] bool deliver_video_picture(FrameDelivery& delivery, BitWriter& writer,
                                         const CodedPicture& picture);

// Lends the empty writer a block for Layer II frames, once there is room for that many records. On
// failure the samples must be refused.
[[nodiscard]] bool begin_audio_records(FrameDelivery& delivery, BitWriter& writer, size_t records);

// Makes one record of what the writer holds, if anything, and ends the loan.
[[nodiscard]] bool deliver_audio_frames(FrameDelivery& delivery, BitWriter& writer,
                                        int64_t audio_clock);

// The same two steps without a writer. The room is empty when the packet must be refused.
[[nodiscard]] std::span<uint8_t> begin_audio_packet(FrameDelivery& delivery);
[[nodiscard]] bool deliver_audio_packet(FrameDelivery& delivery, uint32_t type,
                                        std::span<const uint8_t> payload, int64_t stamp);

// The largest payload of an audio record.
size_t audio_record_capacity(const FrameDelivery& delivery);

// Shortens the video batches, or lengthens them up to what the stream began with.
void set_encoder_buffer_size(FrameDelivery& delivery, uint32_t records);

// These three release the last, partly filled batches. They fail when records were lost on disk and
// no earlier call has said so.
[[nodiscard]] bool end_delivery_input(FrameDelivery& delivery);
[[nodiscard]] bool finish_video_delivery(FrameDelivery& delivery);
[[nodiscard]] bool finish_audio_delivery(FrameDelivery& delivery);

// ---- Any thread

// The producer of that stream waits for the host no longer.
void abort_video_delivery(FrameDelivery& delivery);
void abort_audio_delivery(FrameDelivery& delivery);

// Both, but only with MIVU_ENCODER_RINGS.
void abort_delivery(FrameDelivery& delivery);

// The rings give no more records, and nobody waits on them any longer.
void finish_delivery(FrameDelivery& delivery);

// Gives MIVU_FRAME_DATA or MIVU_FRAME_NONE. The record asks for a stream and has room for a
// payload.
int32_t get_frame_data(FrameDelivery& delivery, FrameRecord& record);

uint32_t get_video_num(const FrameDelivery& delivery);
uint32_t get_audio_num(const FrameDelivery& delivery);
uint32_t get_video_left_num(const FrameDelivery& delivery);
uint32_t get_audio_left_num(const FrameDelivery& delivery);
void is_buffer_full(const FrameDelivery& delivery, uint32_t& audio_full, uint32_t& video_full);

}  // namespace mivu
