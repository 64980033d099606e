/*
 * Feeds mountinfo text and device records to DriveTable and checks the drive list, what each drive
 * stands for and the connected shares. The cases cover targets found by device number or taken
 * from the mount source, a point mounted twice, escaped spaces, and a mount table that failed to
 * read.
 */
#include "platform/devices/drive_table.h"

#include <gtest/gtest.h>

namespace ctxmgr::devices {
namespace {

// The major and minor numbers are what ties the record to a mount line; the instance ID plays no
// part in that match.
DeviceRecord BlockNode(std::string id, std::string node, std::uint32_t major, std::uint32_t minor) {
  DeviceRecord record;
  record.instance_id = std::move(id);
  record.device_object_name = std::move(node);
  record.major = major;
  record.minor = minor;
  return record;
}

TEST(DriveTable, ListsMountPointsAndWhatEachStandsFor) {
  DeviceTable table;
  table.devices = {BlockNode("/devices/sdb/sdb1", "/dev/sdb1", 8, 17),
                   BlockNode("/devices/vda", "/dev/vda", 254, 0)};
  // The root is mounted through a name that is not its node; the card by its node; a btrfs
  // subvolume has an anonymous number and keeps its source.
  table.mountinfo =
      "32 2 254:0 / / rw - ext4 /dev/root rw\n"
      "40 32 8:17 / /media/CARD rw - vfat /dev/sdb1 rw\n"
      "41 32 0:60 /@home /home rw - btrfs /dev/sdc2 rw\n";
  const DriveTable drives(table);
  ASSERT_TRUE(drives.readable());
  EXPECT_EQ(drives.LogicalDrives(), (std::vector<std::string>{"/", "/media/CARD", "/home"}));
  // The line's source is /dev/root, but its number 254:0 belongs to the /dev/vda record, and the
  // number takes precedence.
  EXPECT_EQ(drives.QueryDosDevice("/").value_or(""), "/dev/vda");
  EXPECT_EQ(drives.QueryDosDevice("/media/CARD").value_or(""), "/dev/sdb1");
  // No record has the number 0:60, so the source text is used.
  EXPECT_EQ(drives.QueryDosDevice("/home").value_or(""), "/dev/sdc2");
  // Mount points are matched exactly, unlike device instance IDs, which ignore case.
  EXPECT_FALSE(drives.QueryDosDevice("/media/card"));
  EXPECT_FALSE(drives.QueryDosDevice("/media"));
  EXPECT_TRUE(drives.NetworkDrives().empty());
}

TEST(DriveTable, AMountPointMountedOverKeepsItsPlaceAndShowsTheLastMount) {
  DeviceTable table;
  table.mountinfo =
      "40 32 8:17 / /mnt rw - vfat /dev/sdb1 rw\n"
      "41 32 8:33 / /media rw - vfat /dev/sdc1 rw\n"
      "42 40 0:70 / /mnt rw - cifs //nas/share rw\n";
  const DriveTable drives(table);
  EXPECT_EQ(drives.LogicalDrives(), (std::vector<std::string>{"/mnt", "/media"}));
  // The third line reuses the slot of the first, so /mnt stays ahead of /media but shows the
  // share. The table has no device records, so the target is the source as written, with forward
  // slashes.
  EXPECT_EQ(drives.QueryDosDevice("/mnt").value_or(""), "//nas/share");
  ASSERT_EQ(drives.NetworkDrives().size(), 1u);
  EXPECT_EQ(drives.NetworkDrives()[0].local_name, "/mnt");
  EXPECT_EQ(drives.NetworkDrives()[0].remote_name, "\\\\nas\\share");
}

TEST(DriveTable, ListsConnectedSharesInMountOrder) {
  DeviceTable table;
  table.mountinfo =
      "50 32 0:71 / /net/b rw - nfs4 files:/export/b rw\n"
      "51 32 0:72 / /net/My\\040Share rw - cifs //nas/My\\040Share rw\n"
      "52 32 0:73 / /net/odd rw - cifs not-a-unc rw\n";
  const DriveTable drives(table);
  // The third mount is of type cifs too, but its source has no server and share form, so it gets
  // no remote name and is left out.
  ASSERT_EQ(drives.NetworkDrives().size(), 2u);
  EXPECT_EQ(drives.NetworkDrives()[0].local_name, "/net/b");
  EXPECT_EQ(drives.NetworkDrives()[0].remote_name, "\\\\files\\export\\b");
  // The mount table writes a space as the octal escape \040; both the local and the remote name
  // must show it decoded.
  EXPECT_EQ(drives.NetworkDrives()[1].local_name, "/net/My Share");
  EXPECT_EQ(drives.NetworkDrives()[1].remote_name, "\\\\nas\\My Share");
}

TEST(DriveTable, AnUnreadableMountTableHasNoDrives) {
  DeviceTable table;
  table.mounts_read = Result<>(E_ACCESSDENIED, "mountinfo: Permission denied");
  // The text is a valid mount line, so the empty list below comes from the failed read status and
  // not from a lack of input.
  table.mountinfo = "32 2 254:0 / / rw - ext4 /dev/vda rw\n";
  const DriveTable drives(table);
  EXPECT_FALSE(drives.readable());
  EXPECT_TRUE(drives.LogicalDrives().empty());
  EXPECT_FALSE(drives.QueryDosDevice("/"));
}

}  // namespace
}  // namespace ctxmgr::devices
