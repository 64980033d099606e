// The mount table's text (/proc/self/mountinfo) read into entries. Each line is
//   ID PARENT MAJOR:MINOR ROOT MOUNT-POINT OPTIONS [OPTIONAL...] - FSTYPE SOURCE SUPER-OPTIONS
// with blanks, tabs, newlines and backslashes in paths written as octal escapes (\040 ...),
// which are decoded. The text is outside input: a line that does not have this shape is skipped,
// never half read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ctxmgr::devices {

struct MountEntry {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::string root;         // the directory of the filesystem that is mounted ("/" for all of it)
  std::string mount_point;  // decoded
  std::string fstype;       // "ext4", "cifs", "nfs4", ...
  std::string source;       // decoded: "/dev/sdb1", "//server/share", "server:/export"
};

std::vector<MountEntry> ParseMountInfo(std::string_view text);

// A field of the table with its octal escapes (a backslash and three octal digits) turned back
// into bytes; any other backslash stays as it is.
std::string DecodeMountField(std::string_view field);

}  // namespace ctxmgr::devices
