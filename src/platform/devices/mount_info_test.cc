/*
 * Runs the mount table parser on literal text: well-formed lines, escaped paths, backslashes that
 * are no escape, and broken lines. The decoder is also called directly, so its edge cases don't
 * depend on a whole line being accepted.
 */
#include "platform/devices/mount_info.h"

#include <gtest/gtest.h>

namespace ctxmgr::devices {
namespace {

TEST(MountInfo, ReadsEachFieldOfALineWithAndWithoutOptionalFields) {
  // The first line has two optional fields before the separator and the others none, so the type
  // and source must be found from the "-" and not by a fixed position. The last line ends without
  // a newline.
  const auto entries = ParseMountInfo(
      "32 2 254:0 / / rw,relatime shared:1 master:2 - ext4 /dev/vda rw,discard\n"
      "97 32 8:17 /photos /media/card rw - vfat /dev/sdb1 rw\n"
      "98 32 0:55 / /net/share rw,nosuid - cifs //nas/Share rw,vers=3.0");
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].major, 254u);
  EXPECT_EQ(entries[0].minor, 0u);
  EXPECT_EQ(entries[0].root, "/");
  EXPECT_EQ(entries[0].mount_point, "/");
  EXPECT_EQ(entries[0].fstype, "ext4");
  EXPECT_EQ(entries[0].source, "/dev/vda");
  EXPECT_EQ(entries[1].major, 8u);
  EXPECT_EQ(entries[1].minor, 17u);
  EXPECT_EQ(entries[1].root, "/photos");
  EXPECT_EQ(entries[1].mount_point, "/media/card");
  EXPECT_EQ(entries[2].fstype, "cifs");
  EXPECT_EQ(entries[2].source, "//nas/Share");
}

TEST(MountInfo, DecodesOctalEscapesInPathsAndSources) {
  const auto entries =
      ParseMountInfo("40 32 8:1 / /media/My\\040Card\\011x\\134y rw - vfat /dev/disk\\040one rw\n");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].mount_point, "/media/My Card\tx\\y");
  EXPECT_EQ(entries[0].source, "/dev/disk one");
}

TEST(MountInfo, KeepsBackslashesThatStartNoEscape) {
  EXPECT_EQ(DecodeMountField("a\\04"), "a\\04");
  EXPECT_EQ(DecodeMountField("a\\0a9"), "a\\0a9");
  // 7 * 64 + 7 * 8 + 7 = 511.
  EXPECT_EQ(DecodeMountField("\\777"), "\\777");  // beyond a byte
  EXPECT_EQ(DecodeMountField("\\"), "\\");
  // The expected string is built by length, because a literal would end at the zero byte and
  // compare as empty.
  EXPECT_EQ(DecodeMountField("\\000"), std::string(1, '\0'));
}

TEST(MountInfo, SkipsLinesThatDoNotHaveTheShapeAndKeepsTheRest) {
  const char* const kBroken[] = {
      "",
      "32 2 254:0 / / rw",                             // no separator
      "32 2 254:0 / / rw - ext4",                      // no source
      "x 2 254:0 / / rw - ext4 /dev/vda rw",           // mount ID not a number
      "32 2 254 / / rw - ext4 /dev/vda rw",            // no minor number
      "32 2 254:0x / / rw - ext4 /dev/vda rw",         // trailing text in the number
      "32 2 99999999999:0 / / rw - ext4 /dev/vda rw",  // does not fit
      "32 2 254:0 / relative rw - ext4 /dev/vda rw",   // mount point not absolute
      "32 2 254:0 / - ext4 /dev/vda rw",               // fields missing before the separator
  };
  for (const char* line : kBroken) {
    // A good line follows each broken one, so the test shows both that the broken line gives no
    // entry and that parsing goes on after it.
    const std::string text = std::string(line) + "\n33 2 8:1 / /ok rw - ext4 /dev/sda1 rw\n";
    const auto entries = ParseMountInfo(text);
    ASSERT_EQ(entries.size(), 1u) << line;
    EXPECT_EQ(entries[0].mount_point, "/ok") << line;
  }
  EXPECT_TRUE(ParseMountInfo("").empty());
  EXPECT_TRUE(ParseMountInfo("\n\n").empty());
}

}  // namespace
}  // namespace ctxmgr::devices
