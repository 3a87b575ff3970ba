#include <gmock/gmock.h>

#include <filesystem>
#include <numeric>
#include <string_view>

#include "context/ac3_library.h"
#include "context/delivery_records.h"
#include "context/lpcm.h"
#include "support/files.h"

namespace mivu {
namespace {

namespace fs = std::filesystem;
using namespace std::string_view_literals;

constexpr DeliverySettings kRings = {.encoder_mode = MIVU_ENCODER_RINGS};
constexpr PcmFormatRecord kStereo48k = {1, 2, 48000, 192000, 4};

TEST(Lpcm, HeaderComesOnceAndSamplesTurnBigEndian) {
  FrameDelivery delivery(kRings);
  bool header_pending = true;
  // The empty packet makes no record and uses no number, and the odd fifth byte is kept as it is.
  for (const Bytes& pcm : {Bytes{1, 2, 3, 4}, Bytes{}, Bytes{1, 2, 3, 4, 5}}) {
    ASSERT_TRUE(push_lpcm_packet(delivery, header_pending, kStereo48k, pcm, 900));
  }
  // The header is 46 bytes long and little-endian, so 80 BB 00 00 is 48000 and 00 EE 02 00 is
  // 192000. The sv suffix keeps the length, since a plain C string would end at the first zero
  // byte.
  const auto first =
      "RIFF\xFF\xFF\xFF\x7FLPCMFMT \x12\0\0\0"
      "\1\0\2\0\x80\xBB\0\0\0\xEE\2\0\4\0\x10\0\x12\0"
      "DATA\xFF\xFF\xFF\x7F\2\1\4\3"sv;
  EXPECT_THAT(take_records(delivery, MIVU_WANT_AUDIO, get_audio_num(delivery)),
              testing::ElementsAre(Record{1, 1, 900, 900, Bytes(first.begin(), first.end())},
                                   Record{1, 2, 900, 900, {2, 1, 4, 3, 5}}));
}

TEST(Lpcm, PacketThatIsTooLongIsRefusedAndTheHeaderStillComes) {
  const struct {
    uint32_t encoder_mode;
    size_t longest;
    const char* message;
  } cases[] = {
      {MIVU_ENCODER_RINGS, 250'000, ""},
      {MIVU_ENCODER_QUEUES, 99'959, "error in alloc buffer in push data 0,200,0,100000,100000"},
  };
  for (const auto& [encoder_mode, longest, message] : cases) {
    FrameDelivery delivery({.encoder_mode = encoder_mode});
    bool header_pending = true;
    testing::internal::CaptureStderr();
    // With the 46 bytes of the header this makes longest + 1, one too many. The push below is a
    // byte shorter and comes to exactly longest, but only if the header is still pending.
    EXPECT_FALSE(push_lpcm_packet(delivery, header_pending, kStereo48k, Bytes(longest - 45), 0));
    EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr(message));

    ASSERT_TRUE(push_lpcm_packet(delivery, header_pending, kStereo48k, Bytes(longest - 46), 0));
    const Record record = take_record(delivery, MIVU_WANT_AUDIO);
    EXPECT_EQ(record.number, 1u);
    EXPECT_EQ(record.payload.size(), longest);
  }
}

// While it lives, a form of the stand-in lies in the directory under the AC-3 library's name.
class StandIn {
 public:
  explicit StandIn(const char* form, const fs::path& directory = own_module_directory())
      : file_(directory / AC3_LIBRARY_NAME) {
    fs::copy_file(fs::path(STAND_IN_DIRECTORY) / form / AC3_LIBRARY_NAME, file_,
                  fs::copy_options::overwrite_existing);
  }
  ~StandIn() { fs::remove(file_); }

 private:
  fs::path file_;
};

class Ac3 : public testing::Test {
 protected:
  bool push_frame(int16_t words, uint32_t sample_rate = 48000) {
    int16_t samples[3072];
    // The samples end in -1, 0, 1, 2, as -3069 + 3071 = 2, so the words after the third of a frame
    // read 2, 1, 0, -1.
    std::iota(std::begin(samples), std::end(samples), -3069);
    samples[0] = words;
    return push_ac3_frame(delivery, library, sample_rate, samples, 1234);
  }

  const StandIn stand_in{"whole"};
  FrameDelivery delivery{kRings};
  Ac3Library library;
};

TEST_F(Ac3, FramesComeBigEndianFromACoreThatWasStartedOnce) {
  ASSERT_TRUE(bind_ac3_library(library));
  ASSERT_TRUE(push_frame(7) && push_frame(3, 32000));
  // The second binding must change nothing in a bound library: the next frame still tells of one
  // compressor with one start.
  ASSERT_TRUE(bind_ac3_library(library));
  ASSERT_TRUE(push_frame(3));
  EXPECT_THAT(take_records(delivery, MIVU_WANT_AUDIO, 3),
              testing::ElementsAre(
                  Record{19, 1, 1234, 1234, {0x0B, 0x77, 0, 2, 1, 1, 0, 2, 0, 1, 0, 0, 255, 255}},
                  Record{19, 2, 1234, 1234, {0x0B, 0x77, 0x20, 2, 1, 1}},
                  Record{19, 3, 1234, 1234, {0x0B, 0x77, 0, 2, 1, 1}}));
}

TEST_F(Ac3, BadLengthOrRateMakesNoRecord) {
  EXPECT_FALSE(push_frame(3));
  ASSERT_TRUE(bind_ac3_library(library));
  EXPECT_FALSE(push_frame(-1));
  EXPECT_FALSE(push_frame(1921));
  // Zero words is no failure, yet it makes no record either, as the count below shows.
  EXPECT_TRUE(push_frame(0));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(push_frame(3, 44100));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "error: encode: Illegal sampling rate code\n");
  EXPECT_EQ(get_audio_num(delivery), 0u);

  ASSERT_TRUE(push_frame(1920));
  EXPECT_EQ(take_record(delivery, MIVU_WANT_AUDIO).payload.size(), 3840u);
}

void expect_binding_to_fail(const std::string& text) {
  Ac3Library library;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(bind_ac3_library(library));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "error: " + text + "\n");
  EXPECT_FALSE(library.module || library.compressor);
}

TEST(Ac3Binding, UnfitLibraryIsNamedAndLetGo) {
  for (const auto& [form, text] : {std::pair{"incomplete", "Cannot load AC3 functions"},
                                   std::pair{"barren", "cannot create aC3 codec"}}) {
    const StandIn stand_in(form);
    expect_binding_to_fail(text);
  }
}

TEST(Ac3Binding, CurrentDirectoryIsNeverSearched) {
  const ScratchDirectory directory;
  const StandIn planted("whole", directory.path());
  const fs::path previous = fs::current_path();
  fs::current_path(directory.path());
  expect_binding_to_fail("Cannot load MivuAC3Encoder.dll");
  EXPECT_FALSE(Module::load_from({}, "MivuAC3Encoder"));
  EXPECT_FALSE(Module::load_from({'.'}, "MivuAC3Encoder"));
  fs::current_path(previous);
}

#ifndef _WIN32
// Set before any test, since it is read only once.
const ScratchDirectory g_codec_directory;
// Defined after the directory whose path it takes, as the variables of one file are initialised in
// that order.
const ScopedVariable g_codec_path("MIVU_CODEC_PATH", g_codec_directory.path().c_str());

TEST(Ac3Binding, CodecPathIsTheLastResort) {
  const StandIn installed("whole", g_codec_directory.path());
  Ac3Library library;
  EXPECT_TRUE(bind_ac3_library(library));
  release_ac3_library(library);

  // The barren form's message proves that the library's own directory comes before the codec path,
  // where a whole form lies.
  const StandIn beside_us("barren");
  expect_binding_to_fail("cannot create aC3 codec");
}
#endif

}  // namespace
}  // namespace mivu
