/*
 * Packs PCM samples into audio records, writing the header and the byte-swapped samples straight
 * into the room that the delivery gives.
 */
#include "context/lpcm.h"

#include <cstring>

namespace mivu {
namespace {

constexpr uint32_t kOpenEnded = 0x7FFFFFFF;

#pragma pack(push, 2)
// Packed to 2 bytes because data_length lies at offset 42. Aligned to 4 it would move to 44 and
// the header would grow to 48 bytes.
struct LpcmHeader {
  char riff_code[4] = {'R', 'I', 'F', 'F'};
  uint32_t riff_length = kOpenEnded;
  char form_code[4] = {'L', 'P', 'C', 'M'};
  char format_code[4] = {'F', 'M', 'T', ' '};
  uint32_t format_length = 18;
  PcmFormatRecord format{};
  uint16_t bits_per_sample = 16;
  uint16_t extra_length = 18;
  char data_code[4] = {'D', 'A', 'T', 'A'};
  uint32_t data_length = kOpenEnded;
};
#pragma pack(pop)

static_assert(sizeof(LpcmHeader) == 46);

}  // namespace

bool push_lpcm_packet(FrameDelivery& delivery, bool& header_pending, const PcmFormatRecord& format,
                      std::span<const uint8_t> pcm, int64_t stamp) {
  const size_t header_bytes = header_pending ? sizeof(LpcmHeader) : 0;
  // Checked before room is asked for. The first packet may hold 46 bytes less than the later ones.
  if (pcm.size() > kMaxPayloadBytes - header_bytes) return false;
  const std::span<uint8_t> room = begin_audio_packet(delivery);
  if (room.empty()) return false;

  const LpcmHeader header{.format = format};
  // Copies nothing once the header is out. Its fields go in as they lie in memory; only the
  // samples are swapped.
  std::memcpy(room.data(), &header, header_bytes);
  copy_swapping_bytes(pcm, room.data() + header_bytes);
  const std::span<const uint8_t> packet = room.first(header_bytes + pcm.size());
  if (!deliver_audio_packet(delivery, MIVU_RECORD_AUDIO, packet, stamp)) return false;
  header_pending = false;
  return true;
}

void copy_swapping_bytes(std::span<const uint8_t> source, uint8_t* destination) {
  // Bytes 1 2 3 4 5 become 2 1 4 3 5, the odd last one staying as it is. Writing i + 1 < size
  // keeps an empty source from wrapping below 0.
  for (size_t i = 0; i + 1 < source.size(); i += 2) {
    destination[i] = source[i + 1];
    destination[i + 1] = source[i];
  }
  if (source.size() % 2) destination[source.size() - 1] = source.back();
}

}  // namespace mivu
