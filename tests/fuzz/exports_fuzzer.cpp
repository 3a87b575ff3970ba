// Turns its input into a host that makes any calls with any values, on small pictures. Only the
// sizes of its buffers are honest.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "platform/cpu.h"
#include "support/host.h"

namespace mivu {
namespace {

// Too few for a ring to fill, since nobody would end the wait.
constexpr int kMaxCalls = 90;

// The order of the calls and the values in them are drawn from input_. run() sets modes, opens,
// makes up to kMaxCalls calls, then either finishes the stream and collects packs or leaves the
// destructor to delete the handle without that.
class HostileHost {
 public:
  HostileHost(const uint8_t* data, size_t size) : input_(data, size) {}
  ~HostileHost() { MivuDeleteMPEGContext(handle_); }

  void run() {
    const ProcessorLimit limit(ProcessorPath(below(3)));
    MivuSetOutputMode(handle_, output_mode_ = below(3));
    MivuSetEncoderMode(handle_, encoder_mode_ = below(2));
    for (int calls = below(4); calls > 0; --calls) set_mode();
    open();
    // push_frame takes 3 of the 11 places, so pictures come most often.
    constexpr void (HostileHost::*kActions[])() = {
        &HostileHost::push_frame, &HostileHost::push_frame,  &HostileHost::push_frame,
        &HostileHost::push_pcm,   &HostileHost::push_packet, &HostileHost::set_stamp,
        &HostileHost::take_packs, &HostileHost::take_record, &HostileHost::ask,
        &HostileHost::set_mode,   &HostileHost::end_or_open};
    for (int calls = 0; calls < kMaxCalls && input_.remaining_bytes() > 0; ++calls) {
      std::invoke(input_.PickValueInArray(kActions), this);
    }
    // Input that has run out gives false here, so such runs finish the stream.
    if (input_.ConsumeBool()) return;
    MivuFinishEncoder(handle_);
    take_packs();
  }

 private:
  // The limit must be at least 1, as 0 would wrap to the full range. Once the input is used up the
  // result is 0.
  uint32_t below(uint32_t limit) { return input_.ConsumeIntegralInRange<uint32_t>(0, limit - 1); }

  // Mostly one of the values that mean something.
  uint32_t mostly_below(uint32_t limit) {
    return below(8) < 7 ? below(limit) : input_.ConsumeIntegral<uint32_t>();
  }

  uint32_t sample_rate() {
    return input_.PickValueInArray({48000u, 44100u, 32000u, mostly_below(96000)});
  }

  // From flat through ramps to full-scale noise.
  Bytes content(size_t size) {
    // noise masks the top byte of state: 0 leaves the ramp bare, 255 gives full scale. value
    // carries 4 fraction bits, so a slope of 16 rises one level a byte and wraps after 255. The
    // input spent stays small however large the buffer is.
    const uint32_t slope = below(256), noise = (1 << below(9)) - 1;
    uint32_t value = below(256) << 4, state = value + 1;
    Bytes bytes(std::max<size_t>(size, 1));
    for (uint8_t& byte : bytes) {
      state = state * 1664525 + 1013904223;
      byte = static_cast<uint8_t>(((value += slope) >> 4) + (state >> 24 & noise));
    }
    return bytes;
  }

  void set_mode() {
    switch (below(8)) {
      case 0: MivuSetOutputMode(handle_, output_mode_ = mostly_below(3)); break;
      case 1: MivuSetEncoderMode(handle_, encoder_mode_ = mostly_below(3)); break;
      case 2: MivuSetEncoderModeEx(handle_, below(256) << 24); break;
      case 3: MivuSetInputMode(handle_, mostly_below(2)); break;
      case 4: MivuSetAudioFormat(handle_, mostly_below(4)); break;
      case 5: MivuSetFrameSize(handle_, mostly_below(70), mostly_below(70)); break;
      case 6: MivuSetEncoderBufferSize(handle_, mostly_below(4)); break;
      default: MivuSetMinQuant(handle_, mostly_below(32));
    }
  }

  void choose_settings() {
    OpenSettings& s = settings_;
    s.size = below(8) < 7 ? sizeof s : 4 + below(sizeof s);
    s.input_format = mostly_below(6);
    s.stream_kind = mostly_below(5);
    // Heights from 400 on may be interlaced and keep their bit rate.
    s.input_width = below(8) < 7 ? 1 + below(70) : static_cast<int>(below(800)) - 8;
    // Only widths below 34 can get the tall range of 400 to 439, which keeps those pictures small;
    // the others stay under 50 rows.
    s.input_height = s.input_width < 34 && below(4) == 3 ? 400 + below(40) : below(50);
    for (int32_t* field : {&s.total_frames, &s.gop_length, &s.reference_distance, &s.aspect_ratio,
                           &s.frame_rate_code, &s.level, &s.video_format, &s.display_width,
                           &s.display_height, &s.audio_bitrate_index}) {
      *field = mostly_below(16);
    }
    for (int32_t* field : {&s.bit_rate, &s.maximum_rate, &s.average_rate}) {
      *field = mostly_below(10'000'000);
    }
    for (uint32_t* field : {&s.progressive, &s.top_field_first, &s.vbr}) *field = mostly_below(2);
    s.closed_gop = mostly_below(2);
    s.audio_mode = mostly_below(4);
    s.audio_sample_rate = sample_rate();
    s.user_data_length = mostly_below(300);
  }

  void open() {
    choose_settings();
    // These bytes live until open() returns, so settings_.user_data must not be read after that.
    const Bytes user_data = content(MIVU_MAX_USER_DATA);
    settings_.user_data = below(2) ? user_data.data() : nullptr;
    // A heap block of exactly the declared size lets a sanitizer see a read beyond it. A smaller
    // size cuts the settings off, a larger one leaves zeros at the end.
    const auto declared = std::make_unique<uint8_t[]>(settings_.size);
    std::memcpy(declared.get(), &settings_, std::min<size_t>(settings_.size, sizeof settings_));

    static const SpillDirectory directory;
    const char* name = input_.PickValueInArray({"a", "b.m2v", "c.mpa", "d.e.", "missing/f"});
    const StreamSelection streams =
        stream_selection(below(8) < 7, below(4) < 3, (directory / name).u16string());
    MivuOpenEncoder(handle_, &streams, reinterpret_cast<const OpenSettings*>(declared.get()));
    // The modes at this open decide, so a later set_mode() does not change the flag until the next
    // open().
    record_would_wait_ =
        output_mode_ == MIVU_OUTPUT_RECORDS && encoder_mode_ != MIVU_ENCODER_QUEUES;
    stamp_ = 0;
  }

  Bytes frame() {
    constexpr size_t kHalfBytesAPixel[] = {6, 8, 3, 4, 4, 4};
    // A negative width counts as no pixels. 70 by 40 in format 2 needs 2800 * 3 / 2 = 4200 bytes.
    const size_t pixels = std::max(settings_.input_width, 0) * settings_.input_height;
    return content(pixels * kHalfBytesAPixel[settings_.input_format % 6] / 2);
  }

  void push_frame() {
    if (below(4) < 3) set_stamp_with(MivuSetVideoPTS, stamp_ += 1'080'000);
    MivuCompressVideoFrame(handle_, frame().data(), 0, 0);
  }

  void push_pcm() {
    const uint32_t length = below(12000);
    const Bytes pcm = content(length);
    const AudioInput input = {pcm.data(), length, 0, below(8) < 7 ? 0 : sample_rate()};
    MivuCompressAudioFrame(handle_, &input, 0);
  }

  void push_packet() {
    // Negative lengths are passed on as they are, with a buffer of one byte behind them.
    const int32_t length = below(8) < 7 ? below(5000) : static_cast<int>(below(300'000)) - 1000;
    MivuCompressAudioLPCM(handle_, 0, Bytes(std::max(length, 1)).data(), length);
    MivuCompressAudioAC3(handle_, 0, std::vector<int16_t>(MIVU_AC3_INPUT_SIZE / 2).data(), 0);
  }

  void set_stamp_with(decltype(MivuSetVideoPTS)* setter, uint64_t stamp) {
    setter(handle_, MIVU_LOW_WORD(stamp), MIVU_HIGH_WORD(stamp));
  }

  void set_stamp() {
    // The shift spreads stamps over all magnitudes; without it nearly all would be huge. A shift
    // of 60 leaves a value below 16.
    const uint64_t stamp = input_.ConsumeIntegral<uint64_t>() >> below(64);
    set_stamp_with(input_.PickValueInArray({MivuSetVideoPTS, MivuSetAudioPTS, MivuSetLPCMPTS}),
                   stamp);
    // Half of the time the next frames count on from here, which makes the leaps in time.
    if (below(2)) stamp_ = stamp;
  }

  void take_packs() {
    Bytes room(below(4) < 3 ? MIVU_MAX_PACK_SIZE : below(MIVU_MAX_PACK_SIZE));
    for (int steps = 0; steps < 200; ++steps) {
      MplexBuffer buffer = {room.data(), static_cast<uint32_t>(room.size())};
      if (!MivuDoMplex(handle_, &buffer)) break;
    }
  }

  void take_record() {
    static Bytes payload(MIVU_MAX_PAYLOAD_SIZE);
    FrameRecord record = {.type = mostly_below(2), .payload = payload.data()};
    // Counts that a call leaves alone stay 0, and then a record that would wait is not asked for.
    uint32_t produced = 0;
    (record.type ? MivuGetAudioNum : MivuGetVideoNum)(handle_, &produced, 1);
    uint32_t in_use = 0;
    (record.type ? MivuGetAudioLeftNum : MivuGetVideoLeftNum)(handle_, &in_use);
    // An empty ring would cost half a second.
    if (!record_would_wait_ || (produced > 0 && in_use > 1)) MivuGetFrameData(handle_, &record);
  }

  void ask() {
    Bytes header(MIVU_MAX_SEQ_HDR_SIZE);
    uint32_t length = 0;
    PcmFormatRecord format;
    MivuGetAudioFormat(handle_, &format, &length);
    MivuIsBufferFull(handle_, &length, &length);
    MivuSourceRequirement(handle_);
    if (!MivuGetSeqHdr(handle_, header.data(), &length)) return;

    // Width and height are 12 bits each after the 4-byte start code: bytes 0x16, 0x01, 0x20 give
    // 352 by 288.
    const int width = header[4] << 4 | header[5] >> 4, height = (header[5] & 15) << 8 | header[6];
    // An interlaced picture is padded to whole macroblocks in each field, so 40 rows become 64
    // instead of 48. The planes must be that large, since the call gets bare pointers without
    // sizes.
    const int row_unit = header[length - 5] & 8 ? 16 : 32;  // by progressive_sequence
    Image planes((width + 15) / 16 * 16, (height + row_unit - 1) / row_unit * row_unit);
    uint8_t* const pointers[] = {&planes.y.at(0, 0), &planes.cb.at(0, 0), &planes.cr.at(0, 0)};
    MivuConvertFrame(handle_, pointers, frame().data());
  }

  void end_or_open() {
    if (below(3) == 0) return open();
    input_.PickValueInArray({MivuFinishEncoder, MivuFinishVideo, MivuFinishAudio, MivuStopTranscode,
                             MivuStopLock})(handle_);
  }

  FuzzedDataProvider input_;
  const MivuHandle handle_ = MivuCreateMPEGContext();
  OpenSettings settings_ = {};
  // The value last passed, whether or not the encoder accepted it; open() reads it.
  uint32_t output_mode_ = MIVU_OUTPUT_FILE;
  uint32_t encoder_mode_ = MIVU_ENCODER_QUEUES;
  bool record_would_wait_ = false;
  uint64_t stamp_ = 0;
};

}  // namespace
}  // namespace mivu

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The highest bit rates and the longest leaps in time fill a disk, honestly. This one is small.
  const mivu::FileSizeLimit small_disk(20'000'000);
  // The temporary dies at the end of this statement, so its handle is deleted while the file size
  // limit is still in force.
  mivu::HostileHost(data, size).run();
  return 0;
}
