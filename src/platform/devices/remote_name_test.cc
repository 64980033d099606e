/*
 * Checks, with tables of sources and pairs of names, how remote names are built and compared and
 * which filesystem types count as network shares.
 */
#include "platform/devices/remote_name.h"

#include <gtest/gtest.h>

namespace ctxmgr::devices {
namespace {

TEST(RemoteName, WritesSharesAsServerAndShareWithBackslashes) {
  struct Case {
    const char* fstype;
    const char* source;
    const char* remote;  // null: not a network drive
  };
  // The rows with a null name cover a missing colon, an unclosed bracket, an empty server, an
  // empty path, a missing double slash and a type that is no network share.
  const Case kCases[] = {
      {"cifs", "//nas/photos", "\\\\nas\\photos"},
      {"smb3", "//nas/photos/2024/", "\\\\nas\\photos\\2024"},
      {"cifs", "\\\\nas\\photos", "\\\\nas\\photos"},
      {"nfs", "nas:/export/photos", "\\\\nas\\export\\photos"},
      {"nfs4", "nas:/", nullptr},
      {"nfs4", "[fe80::1]:/srv", "\\\\[fe80::1]\\srv"},
      {"nfs4", "[fe80::1/srv", nullptr},
      {"nfs", "no-colon", nullptr},
      {"nfs", ":/export", nullptr},
      {"cifs", "//nas", nullptr},
      {"cifs", "//nas/", nullptr},
      {"cifs", "///share", nullptr},
      {"cifs", "nas/share", nullptr},
      {"ext4", "//nas/photos", nullptr},
  };
  for (const Case& c : kCases) {
    const auto remote = RemoteNameOfMount(c.fstype, c.source);
    if (c.remote == nullptr) {
      EXPECT_FALSE(remote) << c.fstype << " " << c.source << " gave " << remote.value_or("");
    } else {
      EXPECT_EQ(remote.value_or("(none)"), c.remote) << c.fstype << " " << c.source;
    }
  }
}

TEST(RemoteName, ComparesWithoutCaseAndSlashDirection) {
  EXPECT_TRUE(SameRemoteName("\\\\NAS\\Photos", "//nas/photos"));
  EXPECT_TRUE(SameRemoteName("\\\\nas/photos", "\\\\nas\\photos"));
  // A trailing slash counts as a difference; it is not trimmed when comparing.
  EXPECT_FALSE(SameRemoteName("\\\\nas\\photos", "\\\\nas\\photos\\"));
  EXPECT_FALSE(SameRemoteName("\\\\nas\\photo", "\\\\nas\\photos"));
  // The bytes are the UTF-8 forms of a capital and a small o with umlaut. They stay different
  // because folding covers A to Z alone.
  EXPECT_FALSE(SameRemoteName("\\\\nas\\ph\xC3\x96tos", "\\\\nas\\ph\xC3\xB6tos"));
}

TEST(RemoteName, KnowsTheNetworkFilesystems) {
  for (const char* type : {"cifs", "smb3", "nfs", "nfs4"}) EXPECT_TRUE(IsNetworkFilesystem(type));
  // Types are matched exactly, so the upper-case "CIFS" is not one of them.
  for (const char* type : {"ext4", "vfat", "fuse.sshfs", "CIFS", ""})
    EXPECT_FALSE(IsNetworkFilesystem(type));
}

}  // namespace
}  // namespace ctxmgr::devices
