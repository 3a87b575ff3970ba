#include "platform/file.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "support/files.h"

namespace mivu {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;
using testing::StartsWith;

TEST(Path, BecomesUtf8) {
  const std::pair<Path, std::string> cases[] = {
      {u"a\u007F\u0080\u07FF", "a\x7F\xC2\x80\xDF\xBF"},
      {u"\u0800\uFFFF", "\xE0\xA0\x80\xEF\xBF\xBF"},
      {u"\U00010000\U0010FFFF", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
      {{0xDC00, 0xD800, 'a', 0xD800}, "\uFFFD\uFFFDa\uFFFD"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(to_utf8(name), expected);
}

TEST(File, ReplacesAFileOfAnyName) {
  const ScratchDirectory directory;
  const fs::path name = directory / u"\u00E9t\u00E9 \u6620\u753B \U0001F3AC.mpg";
  write_file(name, Bytes(100, 'x'));

  File file = File::create(name.u16string());
  ASSERT_TRUE(file.write("a\nc\x1A", 4) && file.seek(2) && file.write("C", 1));
  EXPECT_THAT(read_file(name), ElementsAre('a', '\n', 'C', 0x1A)) << "readable while it grows";
  EXPECT_TRUE(file.close());
  EXPECT_FALSE(file);
}

TEST(File, HasThePermissionsOfAnyNewFile) {
  const ScratchDirectory directory;
  write_file(directory / "other", {});
  ASSERT_TRUE(File::create((directory / "file").u16string()));
  EXPECT_EQ(fs::status(directory / "file").permissions(),
            fs::status(directory / "other").permissions());
}

TEST(File, FailsInEveryWayWhenItIsNotOpen) {
  const ScratchDirectory directory;
  File file = File::create((directory / "missing" / "file").u16string());
  char byte = 0;
  EXPECT_FALSE(file || file.write(&byte, 1) || file.read(&byte, 1) || file.seek(0) || file.close());
  EXPECT_FALSE(TemporaryFile().open_for_reading());
}

TEST(File, ReportsAFullDisk) {
  File file = File::create(u"/dev/full");
  ASSERT_TRUE(file);
  EXPECT_FALSE(file.write("a", 1));
}

// The directory is missing, but the ANSI code page's nearest match for its name is not.
TEST(File, IsNeverCreatedUnderALookAlikeName) {
  const ScratchDirectory directory;
  fs::create_directory(directory / "a");
  EXPECT_FALSE(File::create((directory / u"\u0101" / "file").u16string()));
}

TEST(File, GrowsBeyondFourGibibytes) {
  constexpr uint64_t kBoundary = uint64_t{1} << 32;
  const ScratchDirectory directory;
  const fs::path name = directory / "sparse";

  File file = File::create(name.u16string());
  ASSERT_TRUE(file.seek(kBoundary - 2) && file.write("abcd", 4) && file.write("e", 1));
  ASSERT_TRUE(file.seek(kBoundary + 1) && file.write("D", 1) && file.close());

  std::string tail;
  std::ifstream(name, std::ios::binary).seekg(kBoundary - 2) >> tail;
  EXPECT_EQ(tail, "abcDe");
}

TEST(TemporaryFile, GivesItsBytesBackAndGoesWithItsLastOwner) {
  const SpillDirectory directory;
  TemporaryFile owner;
  {
    TemporaryFile first_owner;
    ASSERT_TRUE(first_owner.create("video").write("abc", 3));
    owner = std::move(first_owner);
  }
  EXPECT_THAT(directory.file_names(), ElementsAre(StartsWith("video")));
  {
    File file = owner.open_for_reading();
    std::array<char, 2> bytes;
    ASSERT_TRUE(file.read(bytes.data(), 2));
    EXPECT_THAT(bytes, ElementsAre('a', 'b'));
    EXPECT_FALSE(file.read(bytes.data(), 2)) << "a short read is a failure";
  }
  owner = {};
  EXPECT_THAT(directory.file_names(), IsEmpty());
}

TEST(TemporaryFile, LeavesWhatHasItsNameAlone) {
  const SpillDirectory directory;
  TemporaryFile first;
  ASSERT_TRUE(first.create("t"));
  const int number = std::stoi(directory.file_names().at(0).substr(1));
  const fs::path next = (directory / "t").concat(std::to_string(number + 1));
  write_file(next, Bytes{7});
  fs::create_directory((directory / "t").concat(std::to_string(number + 2)));
  {
    TemporaryFile second;
    EXPECT_TRUE(second.create("t").write("abc", 3));
    EXPECT_THAT(directory.file_names(), SizeIs(4));
  }
  EXPECT_THAT(read_file(next), ElementsAre(7));
}

TEST(TemporaryFile, IsForItsOwnerAlone) {
  const SpillDirectory directory;
  TemporaryFile temporary;
  ASSERT_TRUE(temporary.create("t"));
  const fs::path name = directory / directory.file_names().at(0);
#ifdef _WIN32
  EXPECT_FALSE(std::ifstream(name).is_open());
#else
  EXPECT_EQ(fs::status(name).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  const fs::path elsewhere = directory / "elsewhere";
  fs::rename(name, elsewhere);
  fs::create_symlink(elsewhere, name);
  EXPECT_FALSE(temporary.open_for_reading());
#endif
}

#ifndef _WIN32
TEST(File, IsNotHandedDownToAProgramThatTheHostStarts) {
  const SpillDirectory directory;
  TemporaryFile temporary;
  const File files[] = {File::create((directory / "file").u16string()), temporary.create("t"),
                        temporary.open_for_reading()};
  ASSERT_TRUE(files[0] && files[1] && files[2]);
  const Bytes open_files = run_command("ls -l /proc/self/fd/");
  EXPECT_THAT(std::string(open_files.begin(), open_files.end()),
              testing::Not(testing::HasSubstr(directory.path().string())));
}
#endif

TEST(TemporaryFile, GoesToTheNextDirectoryWhenTmpIsMissing) {
  const ScratchDirectory scratch;
  const ScopedVariable tmp("TMP", (scratch / "missing").string().c_str());
#ifdef _WIN32
  const fs::path next = "c:\\tmp";
  fs::create_directory(next);
#else
  const fs::path next = scratch.path();
  const ScopedVariable tmpdir("TMPDIR", next.c_str());
#endif
  TemporaryFile temporary;
  ASSERT_TRUE(temporary.create("fallback"));
  EXPECT_TRUE(std::any_of(fs::directory_iterator(next), {}, [](const fs::path& name) {
    return name.filename().string().starts_with("fallback");
  }));
}

}  // namespace
}  // namespace mivu
