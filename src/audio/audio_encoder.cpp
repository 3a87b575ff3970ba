/*
 * Codes 16-bit PCM into Layer II frames, one for each successful call of encode_audio_frame. A
 * call gathers a frame's PCM, settles its length, analyses it, allocates bits, quantises, and
 * writes the frame to the output stream. AudioEncoderState carries over what the next frame
 * depends on: PCM still short of a frame, the padding balance, the clock and the filter state. The
 * parameters must have passed fix_audio_params first, since the bit rate index and the mode are
 * used as they stand.
 */
#include "audio/audio_encoder.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "audio/alloc_tables.h"
#include "audio/bit_allocation.h"
#include "audio/frame_packing.h"
#include "audio/quantiser.h"
#include "audio/scale_factors.h"
#include "platform/messages.h"

namespace mivu {
namespace {

constexpr int kBitsPerSlot = 8;
constexpr uint16_t kPcmFormatTag = 1;

// By sampling_frequency. Which frames are padded depends on the single precision of 44.1.
constexpr float kSamplingRatesKhz[] = {44.1f, 48, 32};

// The header's code for a rate, or -1.
int sampling_frequency_of(uint32_t rate) {
  const auto found = std::find(kSamplingRates.begin(), kSamplingRates.end(), int64_t{rate});
  return found == kSamplingRates.end() ? -1 : static_cast<int>(found - kSamplingRates.begin());
}

// Leaves the sampling frequency to set_sample_rate and the padding bit to decide_padding.
AudioFrameHeader first_header(const AudioParams& params) {
  return {.layer = params.audio_layer,
          .error_protection = params.audio_error_protection,
          .bitrate_index = params.audio_bitrate_index,
          .private_bit = params.audio_private_bit,
          .mode = static_cast<AudioMode>(params.audio_mode),
          .copyright = params.audio_copyright,
          .original = params.audio_original,
          .emphasis = params.audio_emphasis};
}

// The table depends on the bit rate, the sampling frequency and the channel count, so this must
// run again when one of them changes. Outside joint stereo jsbound equals sblimit, which leaves no
// subband to be coded jointly.
void setup_frame_params(AudioFrameParams& params) {
  const AudioFrameHeader& header = params.header;
  params.channel_mode = header.mode;
  params.channel_count = header.mode == AudioMode::single_channel ? 1 : 2;
  params.alloc_table = &pick_alloc_table(header, params.channel_count);
  params.sblimit = params.alloc_table->sblimit;
  params.jsbound =
      header.mode == AudioMode::joint_stereo ? get_jsbound(header.mode_extension) : params.sblimit;
}

// A frame lasts 1152 samples. At 224 kbit/s and 48 kHz that is 28 * 24 = 672 slots exactly; at
// 44.1 kHz it is about 731.43, kept as 731 and a fraction that decide_padding spreads over the
// frames.
void setup_frame_length(AudioEncoderState& encoder) {
  const AudioFrameHeader& header = encoder.frame_params.header;
  const double kbit_per_second = kLayer2BitRates[header.bitrate_index];
  const double khz = kSamplingRatesKhz[header.sampling_frequency];
  const double frame_slots_average = kbit_per_second / kBitsPerSlot * (kSamplesPerFrame / khz);
  encoder.frame_slots_whole = static_cast<int>(frame_slots_average);
  encoder.frame_slots_fraction = frame_slots_average - encoder.frame_slots_whole;
  encoder.padding_balance = -encoder.frame_slots_fraction;
}

// The next `need` bytes of PCM, in place where `pcm` holds them all. Null when there are too few.
const uint8_t* fetch_pcm_bytes(AudioEncoderState& encoder, std::span<const uint8_t>& pcm,
                               size_t need) {
  // Takes no more than the frame still lacks, so `pcm` ends up at the start of the next frame.
  const auto taken = pcm.first(std::min(pcm.size(), need - encoder.staged_bytes));
  pcm = pcm.subspan(taken.size());
  // Only possible with nothing staged. The pointer then leads into the caller's own data, which
  // must outlive its use.
  if (taken.size() == need) return taken.data();

  std::copy(taken.begin(), taken.end(), encoder.pcm_staging.begin() + encoder.staged_bytes);
  encoder.staged_bytes += taken.size();
  if (encoder.staged_bytes < need) return nullptr;
  // Only the count is reset. The bytes stay readable until a later call stages new ones.
  encoder.staged_bytes = 0;
  return encoder.pcm_staging.data();
}

// The size of one channel's array times the channels: 2304 bytes for mono and 4608 for stereo.
size_t pcm_frame_bytes(const AudioEncoderState& encoder) {
  return encoder.frame_params.channel_count * sizeof encoder.frame.pcm_frame[0];
}

bool read_pcm_frame(AudioEncoderState& encoder, std::span<const uint8_t>& pcm) {
  auto& [left, right] = encoder.frame.pcm_frame;
  const int channel_count = encoder.frame_params.channel_count;
  const uint8_t* bytes = fetch_pcm_bytes(encoder, pcm, pcm_frame_bytes(encoder));
  if (!bytes) return false;

  if (channel_count == 1) {
    std::memcpy(left, bytes, sizeof left);
    return true;
  }
  // Left and right alternate in the input. On a little-endian processor the left sample is the low
  // half: a pair of 0x00020001 gives 1 on the left and 2 on the right. Copying avoids any demand
  // on the alignment of the bytes.
  for (int i = 0; i < kSamplesPerFrame; ++i) {
    uint32_t pair;
    std::memcpy(&pair, bytes + i * sizeof pair, sizeof pair);
    left[i] = static_cast<int16_t>(pair);
    right[i] = static_cast<int16_t>(pair >> 16);
  }
  return true;
}

// Sets the padding bit, and returns the frame's length in slots.
int decide_padding(AudioEncoderState& encoder) {
  // The balance keeps the mean length at the exact average. With a fraction of 0.43 it starts at
  // -0.43, above the limit of -0.57, so the first frame gets no extra slot and the balance falls
  // to -0.86. The second frame gets one, and the balance rises to -0.29. With a fraction of 0 no
  // frame is padded.
  const double fraction = encoder.frame_slots_fraction;
  const bool frame_extra_slot = encoder.padding_balance <= fraction - 1;
  encoder.padding_balance += frame_extra_slot - fraction;
  encoder.frame_params.header.padding_bit = frame_extra_slot;
  return encoder.frame_slots_whole + frame_extra_slot;
}

// From PCM to subband samples, their scale factors and their signal-to-mask ratios.
void analyse_frame(AudioEncoderState& encoder) {
  const AudioFrameParams& params = encoder.frame_params;
  AudioFrame& frame = encoder.frame;
  for (int ch = 0; ch < params.channel_count; ++ch) {
    const int16_t* samples = frame.pcm_frame[ch];
    run_filterbank(encoder.filterbank, encoder.kernels, ch, samples, frame.sb_sample[ch]);
    calc_scale_factors(frame.sb_sample[ch], frame.scalefactor[ch], params.sblimit);
    // The model works on the PCM itself, not on the subband samples.
    run_psy_model(encoder.psy_model, encoder.kernels, ch, samples,
                  kSamplingRates[params.header.sampling_frequency], frame.smr[ch]);
  }
  // Combining needs the subband samples of both channels, so it waits until the loop is done. The
  // combined samples then get scale factors of their own, before choose_scfsi runs.
  if (params.channel_mode == AudioMode::joint_stereo) {
    combine_lr_samples(frame);
    calc_scale_factors(frame.j_sample, frame.j_scale, params.sblimit);
  }
  choose_scfsi(frame, params);
}

// Moves the clock to the frame being coded, whose own duration then leads to the next.
void advance_audio_clock(AudioEncoderState& encoder) {
  const int64_t room = std::numeric_limits<int64_t>::max() - encoder.audio_clock;
  encoder.audio_clock += std::min<int64_t>(encoder.clock_step, room);
  // Computed after the clock has moved, so a change of rate affects only the step that follows
  // this frame. The division drops any part of a tick.
  const int rate = kSamplingRates[encoder.frame_params.header.sampling_frequency];
  encoder.clock_step = static_cast<int>(int64_t{kSamplesPerFrame} * kTicksPerSecond / rate);
}

void record_access_unit(AudioEncoderState& encoder, int size) {
  const AudioFrameHeader& header = encoder.frame_params.header;
  // Only the first frame describes the stream; later ones leave the description alone.
  if (!std::exchange(encoder.audio_info_ready, true)) {
    encoder.stream.info = {.layer_code = layer_code(header),
                           .bitrate_index = static_cast<uint32_t>(header.bitrate_index),
                           .sampling_frequency = static_cast<uint32_t>(header.sampling_frequency)};
  }
  // Without multiplexing no access units are queued.
  if (!encoder.stream.multiplexed) return;
  // Audio stamps are set one video frame period later than the clock.
  const double pts = static_cast<double>(encoder.audio_clock) + encoder.video_frame_period;
  encoder.stream.units.push(
      {.size = static_cast<uint32_t>(size), .pts = timecode_from_double(encoder.format, pts)});
}

}  // namespace

// Repairs the bit rate but refuses a bad sample rate or mode. An index out of range becomes 224
// kbit/s, and the cap for mono comes after that, so mono ends at 192 in this case.
bool fix_audio_params(AudioParams& params) {
  int& index = params.audio_bitrate_index;
  if (index < MIVU_AUDIO_32_KBPS || index > MIVU_AUDIO_384_KBPS) index = MIVU_AUDIO_224_KBPS;
  if (params.audio_mode == MIVU_AUDIO_MONO) index = std::min<int>(index, MIVU_AUDIO_192_KBPS);
  if (sampling_frequency_of(params.audio_sample_rate) < 0) {
    log_message("Audio sample rate must be 32, 44.1 or 48 kHz.");
    return false;
  }
  return params.audio_mode <= MIVU_AUDIO_MONO;
}

// The header is built from the member `params`, which must therefore be declared ahead of
// frame_params. Setting the rate in the body completes the header and derives the table and the
// frame length.
AudioEncoderState::AudioEncoderState(const AudioParams& fixed_params, ProcessorPath path,
                                     StreamKind stream_format, int frame_rate_code,
                                     AudioStream& output)
    : params(fixed_params),
      kernels(audio_kernels(path)),
      format(stream_format),
      stream(output),
      video_frame_period(frame_period_ticks(frame_rate_code)),
      frame_params{.header = first_header(params)} {
  set_sample_rate(*this, params.audio_sample_rate);
}

// Clearing the step makes the next frame carry exactly this stamp; otherwise the duration of the
// frame before would be added to it.
void set_audio_pts(AudioEncoderState& encoder, int64_t stamp) {
  encoder.audio_clock = stamp;
  encoder.clock_step = 0;
}

void set_sample_rate(AudioEncoderState& encoder, uint32_t rate) {
  encoder.params.audio_sample_rate = rate;
  if (const int code = sampling_frequency_of(rate); code >= 0) {
    encoder.frame_params.header.sampling_frequency = code;
  } else {
    log_message("error sampling rate");
  }
  // Goes before the frame length, and both follow the header's new code. The padding balance
  // starts afresh as well.
  setup_frame_params(encoder.frame_params);
  setup_frame_length(encoder);
}

// Counts staged bytes too: 1000 staged and 4000 new ones complete one stereo frame of 4608.
size_t frames_completed_by(const AudioEncoderState& encoder, size_t pcm_bytes) {
  return (encoder.staged_bytes + pcm_bytes) / pcm_frame_bytes(encoder);
}

// A slot is a byte.
size_t largest_frame_bytes(const AudioEncoderState& encoder) {
  // A fraction means that some frames get one slot more: 732 at most for 224 kbit/s at 44.1 kHz,
  // but 672 at 48 kHz.
  const bool padded = encoder.frame_slots_fraction > 0;
  return encoder.frame_slots_whole + padded;
}

// Takes at most one frame from `pcm`, so the caller repeats it until it returns false. By then the
// remainder is staged for a later call.
bool encode_audio_frame(AudioEncoderState& encoder, std::span<const uint8_t>& pcm) {
  if (!read_pcm_frame(encoder, pcm)) return false;
  // Settled before the allocation, which needs the frame's size in bits: 672 slots make 5376.
  const int slots = decide_padding(encoder);
  analyse_frame(encoder);
  const int unused_bits = allocate_bits(encoder.frame, encoder.frame_params, slots * kBitsPerSlot);
  quantize_subbands(encoder.frame, encoder.frame_params);
  advance_audio_clock(encoder);

  // What can run out of memory comes first, so that bytes and access units never fall out of step.
  bit_writer_make_room(encoder.stream.writer, slots);
  record_access_unit(encoder, slots);
  put_audio_frame(encoder.stream.writer, encoder.frame, encoder.frame_params, unused_bits);
  return true;
}

// With 16 bits, two channels and 48000 Hz, a block is 4 bytes and a second 192000.
PcmFormatRecord pcm_format(const AudioParams& params, uint16_t channels) {
  const uint32_t rate = params.audio_sample_rate;
  const uint32_t bits = params.audio_bits_per_sample * channels;
  return {.format_tag = kPcmFormatTag,
          .channels = channels,
          .samples_per_second = rate,
          .bytes_per_second = rate * bits / 8,
          .block_align = static_cast<uint16_t>(bits / 8)};
}

PcmFormatRecord get_audio_format(const AudioEncoderState& encoder) {
  return pcm_format(encoder.params, static_cast<uint16_t>(encoder.frame_params.channel_count));
}

}  // namespace mivu
