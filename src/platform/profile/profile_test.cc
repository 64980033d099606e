/*
 * Checks the three INI functions through real files in a temporary folder: what a read returns for
 * a given buffer size, default and number format, and which exact bytes a write leaves on disk.
 * Tests of reads put a file in place and compare buffer and count; tests of writes compare the
 * whole file afterwards, so that a change to any other line fails too.
 */
#include "platform/profile/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "platform/profile/profile_error.h"
#include "platform/profile/temporary_folder_for_tests.h"

namespace ctxmgr {
namespace {

using profile::LastError;
using profile::TemporaryFolder;

// Wide is four bytes, since the accented letter takes two (C3 A9). With size 3 there is room for
// two bytes, "a" and half the letter, so only "a" is returned; size 4 fits all three.
constexpr char kFile[] = "[Sect]\nKey=  value one  \nEmpty=\nNum= -42 junk\nWide=a\xC3\xA9z\n";

TEST(GetPrivateProfileString, CutsToTheBufferAndFallsBackToTheDefault) {
  TemporaryFolder folder;
  folder.Write("f.ini", kFile);
  const std::string file = folder.File("f.ini");
  // The section and key names of the first case differ from the file in case only. Defaults lose
  // trailing spaces and nothing else: the 7 bytes of the quoted one come back as 6, with the
  // leading space, the quotes and the tab kept.
  struct Case {
    const char *section, *key, *default_value;
    DWORD size;
    std::string_view text;
    DWORD count;
  } cases[] = {
      {"sect", "KEY", "d", 64, "value one", 9},
      {"Sect", "Key", "d", 6, "value", 5},
      {"Sect", "Key", "d", 1, "", 0},
      {"Sect", "Empty", "d", 64, "", 0},
      // A cut never splits the two bytes of the e with an accent.
      {"Sect", "Wide", "d", 3, "a", 1},
      {"Sect", "Wide", "d", 4, "a\xC3\xA9", 3},
      {"Sect", "None", "def  ", 64, "def", 3},
      {"Sect", "None", " \"q\" \t ", 64, " \"q\" \t", 6},
      {"Sect", "None", nullptr, 64, "", 0},
      {"Other", "Key", "d", 64, "d", 1},
  };
  for (const Case& c : cases) {
    char buffer[64];
    // Filled with a visible byte, so the NUL that ends the text must come from the call and not
    // from a buffer that was zero before.
    std::memset(buffer, '#', sizeof buffer);
    const DWORD count =
        GetPrivateProfileStringA(c.section, c.key, c.default_value, buffer, c.size, file.c_str());
    EXPECT_EQ(count, c.count) << c.key << " " << c.size;
    EXPECT_EQ(std::string_view(buffer), c.text) << c.key << " " << c.size;
  }
  // With size 0 not even the NUL may be written.
  char untouched[4] = "abc";
  EXPECT_EQ(GetPrivateProfileStringA("Sect", "Key", "d", untouched, 0, file.c_str()), 0u);
  EXPECT_STREQ(untouched, "abc");
}

TEST(GetPrivateProfileString, AMissingFileGivesTheDefault) {
  TemporaryFolder folder;
  char buffer[16];
  EXPECT_EQ(GetPrivateProfileStringA("S", "k", "dflt", buffer, sizeof buffer,
                                     folder.File("none.ini").c_str()),
            4u);
  EXPECT_STREQ(buffer, "dflt");
  // The default in the buffer looks like a success, so only the error code tells the caller that
  // the file was missing.
  EXPECT_EQ(LastError(), profile::kErrorFileNotFound);
}

TEST(GetPrivateProfileString, ListsSectionsAndKeys) {
  TemporaryFolder folder;
  folder.Write("f.ini", "[A]\nx=1\ny=2\n[B]\n");
  const std::string file = folder.File("f.ini");
  char buffer[16];
  EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, "", buffer, sizeof buffer, file.c_str()),
            4u);
  // The count of 4 takes in the NUL after each name but not the closing one, so five bytes are
  // compared. The explicit length is needed because a plain C string would end at the first NUL.
  EXPECT_EQ(std::string_view(buffer, 5), std::string_view("A\0B\0\0", 5));
  EXPECT_EQ(GetPrivateProfileStringA("a", nullptr, "", buffer, sizeof buffer, file.c_str()), 4u);
  EXPECT_EQ(std::string_view(buffer, 5), std::string_view("x\0y\0\0", 5));
  // Cut to the buffer: two NULs at its end.
  EXPECT_EQ(GetPrivateProfileStringA("A", nullptr, "", buffer, 3, file.c_str()), 1u);
  // In 3 bytes, two go to the closing NULs and one to the name, hence the count of 1.
  EXPECT_EQ(std::string_view(buffer, 3), std::string_view("x\0\0", 3));
}

TEST(GetPrivateProfileInt, ReadsTheLeadingNumber) {
  TemporaryFolder folder;
  folder.Write(
      "f.ini",
      "[S]\na= 42\nb=-7\nc=+3\nd=0x1F\ne=0X10\nf=12abc\ng=abc\nh=\ni=-0x10\nj=4294967295\n");
  const std::string file = folder.File("f.ini");
  // The default is 99, which no value in the file gives, so a default returned for a key that
  // exists would show: "abc" and an empty value must give 0. 12abc stops at the "a", and
  // 4294967295 fills all 32 bits, which reads as -1 once cast to INT.
  struct Case {
    const char* key;
    INT value;
  } cases[] = {{"a", 42}, {"b", -7}, {"c", 3},   {"d", 31}, {"e", 16},      {"f", 12},
               {"g", 0},  {"h", 0},  {"i", -16}, {"j", -1}, {"missing", 99}};
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<INT>(GetPrivateProfileIntA("s", c.key, 99, file.c_str())), c.value)
        << c.key;
  }
}

TEST(WritePrivateProfileString, CreatesTheFileWithLineFeeds) {
  TemporaryFolder folder;
  const std::string file = folder.File("new.ini");
  ASSERT_TRUE(WritePrivateProfileStringA("S", "a", "1", file.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("T", "b", "2", file.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("s", "c", "3", file.c_str()));
  // "s" finds [S], so c lands after a and before the blank line that was put in front of the new
  // section [T].
  EXPECT_EQ(folder.Read("new.ini"), "[S]\na=1\nc=3\n\n[T]\nb=2\n");
}

TEST(WritePrivateProfileString, KeepsTheFileUntouchedForTheSameValue) {
  TemporaryFolder folder;
  // The blanks around "v" do not count as part of the value, so writing "v" is no change and the
  // odd spacing stays.
  folder.Write("f.ini", "[S]\r\nk = v \r\n");
  const std::string file = folder.File("f.ini");
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  ASSERT_TRUE(WritePrivateProfileStringA("S", "K", "v", file.c_str()));
  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  // Replacing a file by rename gives it a new inode; the same number shows that the file was not
  // rewritten.
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(folder.Read("f.ini"), "[S]\r\nk = v \r\n");
}

TEST(WritePrivateProfileString, RefusesWhatWouldDeleteOrSplitLines) {
  TemporaryFolder folder;
  const std::string original = "[S]\nk=v\n";
  folder.Write("f.ini", original);
  const std::string file = folder.File("f.ini");
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", nullptr, file.c_str()));
  EXPECT_EQ(LastError(), profile::kErrorInvalidParameter);
  EXPECT_FALSE(WritePrivateProfileStringA("S", nullptr, "v", file.c_str()));
  EXPECT_FALSE(WritePrivateProfileStringA(nullptr, "k", "v", file.c_str()));
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "two\nlines", file.c_str()));
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", nullptr));
  // One comparison after all refusals: none of them may have touched the file.
  EXPECT_EQ(folder.Read("f.ini"), original);
}

TEST(WritePrivateProfileString, AMissingFolderFailsAndCreatesNothing) {
  TemporaryFolder folder;
  const std::string file = folder.File("none/f.ini");
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", file.c_str()));
  EXPECT_EQ(LastError(), profile::kErrorPathNotFound);
  // The write must not create the folder on its own.
  EXPECT_FALSE(std::filesystem::exists(folder.File("none")));
}

TEST(WritePrivateProfileString, TakesBackslashesAndDotPrefixes) {
  TemporaryFolder folder;
  std::filesystem::create_directory(folder.File("sub"));
  // A backslash is an ordinary character in a POSIX file name, so without the conversion this
  // would create a file called "sub\f.ini" beside the folder; reading sub/f.ini below rules that
  // out.
  std::string backslashed = folder.File("sub\\f.ini");
  ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "1", backslashed.c_str()));
  EXPECT_EQ(folder.Read("sub/f.ini"), "[S]\nk=1\n");

  const auto previous = std::filesystem::current_path();
  // The current directory belongs to the whole process, so it is put back before the temporary
  // folder goes away. Until then the checks are EXPECT and not ASSERT, because an early return
  // would skip the way back.
  std::filesystem::current_path(folder.path());
  EXPECT_TRUE(WritePrivateProfileStringA("S", "k", "2", ".\\sub\\f.ini"));
  EXPECT_TRUE(WritePrivateProfileStringA("S", "j", "3", "./sub/f.ini"));
  char buffer[8];
  EXPECT_EQ(GetPrivateProfileStringA("S", "k", "", buffer, sizeof buffer, ".\\sub/f.ini"), 1u);
  EXPECT_STREQ(buffer, "2");
  std::filesystem::current_path(previous);
  // All spellings reached one file: k was replaced in place and j added after it.
  EXPECT_EQ(folder.Read("sub/f.ini"), "[S]\nk=2\nj=3\n");
}

}  // namespace
}  // namespace ctxmgr
