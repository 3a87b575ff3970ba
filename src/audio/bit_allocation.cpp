#include "audio/bit_allocation.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>

#include "audio/alloc_tables.h"
#include "audio/scale_factors.h"

namespace mivu {
namespace {

// ISO/IEC 11172-3, Table C.5, in dB: without samples, and then for each class.
constexpr float snr_table[1 + kQuantClasses] = {0.00f,  7.00f,  11.00f, 16.00f, 20.84f, 25.28f,
                                                31.59f, 37.75f, 43.84f, 49.89f, 55.93f, 61.96f,
                                                67.98f, 74.01f, 80.03f, 86.05f, 92.01f, 98.01f};

constexpr int kMaxModeExtension = 3;

// One subband of one channel.
struct Band {
  int ch;
  int sb;
};

// The bands that may still get bits, as a tournament that the lowest mask-to-noise ratio wins. A
// tie goes to the lower channel, and then to the lower subband.
class OpenBands {
 public:
  OpenBands() { std::fill(std::begin(nodes_), std::end(nodes_), kClosed); }

  void set_mnr(Band band, float mnr) { replay(band, uint64_t{rank(mnr)} << 32 | index(band)); }
  void close(Band band) { replay(band, kClosed); }

  std::optional<Band> find_min_mnr() const {
    if (nodes_[1] == kClosed) return std::nullopt;
    const auto winner = static_cast<uint32_t>(nodes_[1]);
    return Band{.ch = static_cast<int>(winner / kSubbands),
                .sb = static_cast<int>(winner % kSubbands)};
  }

 private:
  static constexpr unsigned kLeaves = kMaxChannels * kSubbands;
  static constexpr uint64_t kClosed = ~uint64_t{0};

  static unsigned index(Band band) { return band.ch * kSubbands + band.sb; }

  // An integer that sorts like the float.
  static uint32_t rank(float value) {
    const auto bits = std::bit_cast<int32_t>(value);
    return static_cast<uint32_t>(bits ^ (bits >> 31 | INT32_MIN));
  }

  void replay(Band band, uint64_t key) {
    unsigned node = kLeaves + index(band);
    nodes_[node] = key;
    for (unsigned players = kLeaves; players > 1; players /= 2) {
      key = std::min(key, nodes_[node ^ 1]);
      node /= 2;
      nodes_[node] = key;
    }
  }

  uint64_t nodes_[2 * kLeaves];  // node n holds the winner of 2n and 2n + 1
};

float snr_of(const AllocEntry& entry) { return snr_table[entry.quant_class + (entry.steps > 0)]; }

int sample_bits(const AllocEntry& entry) { return kGranulesPerFrame * entry.group * entry.bits; }

// A joint subband is coded for both channels at once, so the one with the higher ratio decides.
float smr_of(const AudioFrame& frame, const AudioFrameParams& params, Band band) {
  if (!is_joint(params, band.sb)) return frame.smr[band.ch][band.sb];
  return std::max(frame.smr[0][band.sb], frame.smr[1][band.sb]);
}

// What a band sends beside its samples once it has any.
int scale_factor_bits(const AudioFrame& frame, const AudioFrameParams& params, Band band) {
  const auto bits = [&](int ch) {
    return kScfsiBits + kScaleFactorBits * scf_count[frame.scfsi[ch][band.sb]];
  };
  return is_joint(params, band.sb) ? bits(0) + bits(1) : bits(band.ch);
}

// The header and the allocation fields.
int fixed_bits(const AudioFrameParams& params) {
  int bits = kHeaderBits;
  for (int sb = 0; sb < params.sblimit; ++sb) {
    bits += nbal(*params.alloc_table, sb) * coded_channels(params, sb);
  }
  return bits;
}

// The length of a frame whose noise is all masked, as far as that goes without the finest classes.
int count_bits_for_no_noise(const AudioFrame& frame, const AudioFrameParams& params) {
  int bits = fixed_bits(params);
  for (int sb = 0; sb < params.sblimit; ++sb) {
    const AllocEntry* const classes = params.alloc_table->alloc[sb];
    const int top = max_allocation(*params.alloc_table, sb) - 1;
    for (int ch = 0; ch < coded_channels(params, sb); ++ch) {
      const float smr = smr_of(frame, params, {ch, sb});
      int a = 0;
      while (a < top && snr_of(classes[a]) < smr) ++a;
      if (a > 0) bits += sample_bits(classes[a]) + scale_factor_bits(frame, params, {ch, sb});
    }
  }
  return bits;
}

// Joins no more subbands than it takes to mask the noise.
void choose_stereo_mode(const AudioFrame& frame, AudioFrameParams& params, int frame_bits) {
  AudioFrameHeader& header = params.header;
  header.mode = AudioMode::stereo;
  header.mode_extension = 0;
  params.jsbound = params.sblimit;
  for (int extension = kMaxModeExtension;
       extension >= 0 && count_bits_for_no_noise(frame, params) > frame_bits; --extension) {
    header.mode = AudioMode::joint_stereo;
    header.mode_extension = extension;
    params.jsbound = get_jsbound(extension);
  }
}

// Gives the band whose noise is least masked its next finer class, until no band can afford one.
int allocate_bits_greedy(AudioFrame& frame, const AudioFrameParams& params, int frame_bits) {
  const AllocTable& table = *params.alloc_table;
  OpenBands open;
  for (int ch = 0; ch < params.channel_count; ++ch) {
    std::fill_n(frame.allocation[ch], kSubbands, 0);
    for (int sb = 0; sb < params.sblimit; ++sb) {
      open.set_mnr({ch, sb}, snr_table[0] - frame.smr[ch][sb]);
    }
  }

  int budget = frame_bits - fixed_bits(params);
  while (const std::optional<Band> band = open.find_min_mnr()) {
    const int sb = band->sb, a = frame.allocation[band->ch][sb];
    const AllocEntry& finer = table.alloc[sb][a + 1];
    const int cost = sample_bits(finer) + (a == 0 ? scale_factor_bits(frame, params, *band)
                                                  : -sample_bits(table.alloc[sb][a]));
    const bool granted = cost <= budget;
    if (granted) budget -= cost;

    const auto update = [&](int ch) {
      frame.allocation[ch][sb] += granted;
      if (granted && a + 1 < max_allocation(table, sb)) {
        open.set_mnr({ch, sb}, snr_of(finer) - frame.smr[ch][sb]);
      } else {
        open.close({ch, sb});
      }
    };
    update(band->ch);
    if (is_joint(params, sb)) update(1 - band->ch);
  }
  return budget;
}

}  // namespace

int allocate_bits(AudioFrame& frame, AudioFrameParams& params, int frame_bits) {
  if (params.channel_mode == AudioMode::joint_stereo) choose_stereo_mode(frame, params, frame_bits);
  return allocate_bits_greedy(frame, params, frame_bits);
}

}  // namespace mivu
