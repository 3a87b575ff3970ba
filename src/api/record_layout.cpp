/*
 * Stops the build when a checked field of a record shared with hosts leaves its place. Nothing
 * here runs: these are assertions on byte offsets and sizes. Fields ahead of a record's pointer
 * have plain numbers, and those behind it add kWidening.
 */
#include <cstddef>

#include "mivu/mivu.h"

// Hosts rely on these offsets and sizes. They are given for 32-bit targets; a wider pointer moves
// whatever lies behind it.

namespace mivu {

// 0 with 4-byte pointers and 4 with 8-byte ones. Adding it once is right only while a single
// pointer lies ahead of the field.
constexpr size_t kWidening = sizeof(void*) - 4;

static_assert(offsetof(StreamSelection, audio_wanted) == 4);
static_assert(offsetof(StreamSelection, base_name) == 8);

static_assert(offsetof(OpenSettings, input_format) == 4);
static_assert(offsetof(OpenSettings, total_frames) == 8);
static_assert(offsetof(OpenSettings, gop_length) == 16);
static_assert(offsetof(OpenSettings, reference_distance) == 20);
static_assert(offsetof(OpenSettings, stream_kind) == 24);
static_assert(offsetof(OpenSettings, input_width) == 32);
static_assert(offsetof(OpenSettings, input_height) == 36);
static_assert(offsetof(OpenSettings, aspect_ratio) == 40);
static_assert(offsetof(OpenSettings, frame_rate_code) == 44);
static_assert(offsetof(OpenSettings, bit_rate) == 48);
static_assert(offsetof(OpenSettings, level) == 56);
static_assert(offsetof(OpenSettings, progressive) == 60);
static_assert(offsetof(OpenSettings, video_format) == 68);
static_assert(offsetof(OpenSettings, display_width) == 84);
static_assert(offsetof(OpenSettings, display_height) == 88);
static_assert(offsetof(OpenSettings, top_field_first) == 92);
static_assert(offsetof(OpenSettings, closed_gop) == 116);
static_assert(offsetof(OpenSettings, vbr) == 132);
static_assert(offsetof(OpenSettings, maximum_rate) == 136);
static_assert(offsetof(OpenSettings, average_rate) == 140);
static_assert(offsetof(OpenSettings, audio_mode) == 144);
static_assert(offsetof(OpenSettings, audio_bitrate_index) == 148);
static_assert(offsetof(OpenSettings, audio_sample_rate) == 152);
static_assert(offsetof(OpenSettings, user_data) == 180);
// The pointer at 180 ends at 184 or 188, and the whole record at 188 or 192.
static_assert(offsetof(OpenSettings, user_data_length) == 184 + kWidening);
static_assert(sizeof(OpenSettings) == 188 + kWidening);

// The pointer comes first here, so everything behind it moves. The total of 20 with 8-byte
// pointers leaves no room for padding to a multiple of 8.
static_assert(offsetof(AudioInput, length) == 4 + kWidening);
static_assert(offsetof(AudioInput, sample_rate) == 12 + kWidening);
static_assert(sizeof(AudioInput) == 16 + kWidening);

static_assert(offsetof(MplexBuffer, free_bytes) == 4 + kWidening);
static_assert(offsetof(MplexBuffer, bytes_written) == 8 + kWidening);
static_assert(offsetof(MplexBuffer, key_frame) == 12 + kWidening);
// With 8-byte pointers this is 20, which is no multiple of 8, so the record must stay packed.
static_assert(offsetof(MplexBuffer, pts) == 16 + kWidening);
static_assert(offsetof(MplexBuffer, dts) == 24 + kWidening);
static_assert(offsetof(MplexBuffer, packs_written) == 32 + kWidening);
static_assert(sizeof(MplexBuffer) == 36 + kWidening);

static_assert(offsetof(FrameRecord, size) == 4);
static_assert(offsetof(FrameRecord, number) == 12);
static_assert(offsetof(FrameRecord, blocks_in_use) == 16);
static_assert(offsetof(FrameRecord, pts) == 24);
static_assert(offsetof(FrameRecord, dts) == 32);
static_assert(offsetof(FrameRecord, payload) == 40);
// The payload pointer is last, so only the total grows, from 44 to 48.
static_assert(sizeof(FrameRecord) == 44 + kWidening);

static_assert(offsetof(PcmFormatRecord, channels) == 2);
static_assert(offsetof(PcmFormatRecord, samples_per_second) == 4);
static_assert(offsetof(PcmFormatRecord, bytes_per_second) == 8);
static_assert(offsetof(PcmFormatRecord, block_align) == 12);
// Natural alignment would round this up to 16, so packing is needed here too.
static_assert(sizeof(PcmFormatRecord) == 14);

}  // namespace mivu
