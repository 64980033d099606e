/*
 * Runs the drive lookup against hand-built device tables and checks the result code and drive text
 * that come back. Most cases go through Find, which wraps a table in a fixture source, passes the
 * inputs as UTF-16 and returns a UTF-8 copy of the answer. Each test builds its tables by value,
 * so it can change mounts, version or error fields without affecting another test. Finding nothing
 * is expected as S_OK with empty text, which is why many cases compare the drive alone.
 */
#include "drives/drive_discovery.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>

#include "drives/fixture_trees_for_tests.h"
#include "platform/devices/fixture_device_source.h"
#include "platform/text/utf.h"

namespace ctxmgr::drives {
namespace {

using devices::DeviceTable;
using devices::FixtureDeviceSource;
using namespace testing;

// FindStorageDrive as a caller sees it: the result and the drive text.
struct Answer {
  HRESULT result;
  std::string drive;
};

Answer Find(const DeviceTable& table, std::string_view id, std::string_view unc = "") {
  const FixtureDeviceSource source(table);
  // Starts null so that the check below can tell a string that was set, even an empty one, from an
  // output left untouched.
  BSTR output = nullptr;
  const HRESULT result =
      FindStorageDrive(source, text::Utf8ToUtf16(id), text::Utf8ToUtf16(unc), &output);
  // Ownership is taken before any check, so the string is freed when Find returns, and the view
  // stays valid while the return statement converts it.
  object::UniqueBstr owned(output);
  EXPECT_FALSE(owned.is_null()) << "the output is always set";
  return {result, text::Utf16ToUtf8(owned.view())};
}

TEST(FindStorageDrive, FindsTheCardOfAReaderFromAnyNodeOfTheReader) {
  const DeviceTable table = CardReader();
  struct Case {
    const char* id;
    const char* why;
  };
  const Case kCases[] = {
      {card_reader::kReader, "the device itself holds the volume"},
      {card_reader::kSdVolume, "the volume itself"},
      {card_reader::kSdSlot, "the slot with the card"},
      {card_reader::kCfSlot, "the empty slot: the search restarts at the hub-attached node"},
      {card_reader::kCfDisk, "the empty slot's disk: likewise"},
      {card_reader::kInterface, "the reader's interface"},
  };
  for (const Case& c : kCases) {
    const Answer answer = Find(table, c.id);
    EXPECT_EQ(answer.result, S_OK) << c.why;
    EXPECT_EQ(answer.drive, card_reader::kMountPoint) << c.why;
  }
}

TEST(FindStorageDrive, AnUnmountedCardOrAHubGivesNoDrive) {
  // The device records stay as they are. The replaced text lists the system disk 254:0 alone, so
  // the card's volume 8:17 is still in the tree but has no mount to match.
  DeviceTable table = CardReader();
  // Without the card's mount, neither the slot nor the restart from the reader finds a drive.
  table.mountinfo = "32 2 254:0 / / rw - ext4 /dev/vda rw\n";
  EXPECT_EQ(Find(table, card_reader::kCfSlot).drive, "");
  EXPECT_EQ(Find(table, card_reader::kReader).drive, "");
  // With the mount back, the root hub's own subtree holds the card.
  EXPECT_EQ(Find(CardReader(), card_reader::kRootHub).drive, card_reader::kMountPoint);
}

TEST(FindStorageDrive, InstanceIdsCompareWithoutRegardToCase) {
  std::string id = card_reader::kSdVolume;
  // std::toupper needs a value that fits unsigned char, and a plain char may be negative, hence
  // the cast before the call as well as after it.
  for (char& c : id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(Find(CardReader(), id).drive, card_reader::kMountPoint);
}

TEST(FindStorageDrive, FindsADisksVolumeThatIsNotItsChildByItsInstanceId) {
  // In this table the volume hangs below the volume manager's node, so walking down from the disk
  // or the USB device cannot reach it. Only the ID comparison links the two.
  const DeviceTable table = VolumeElsewhere();
  EXPECT_EQ(Find(table, volume_elsewhere::kDisk).drive, volume_elsewhere::kMountPoint);
  EXPECT_EQ(Find(table, volume_elsewhere::kDevice).drive, volume_elsewhere::kMountPoint);
  // Another disk's ID is in no volume's: its own search finds nothing, and the restart from the
  // USB device finds the device's first disk.
  const devices::DeviceTree tree(table.devices);
  // Locate's result is dereferenced unchecked, which holds because the table contains kOtherDisk.
  // The search is called directly here, as FindStorageDrive would hide the miss behind its
  // restart.
  EXPECT_FALSE(FindVolumeDeviceName(tree, *tree.Locate(volume_elsewhere::kOtherDisk)));
  EXPECT_EQ(Find(table, volume_elsewhere::kOtherDisk).drive, volume_elsewhere::kMountPoint);
}

TEST(FindStorageDrive, TheInstanceIdRuleTakesOnlyAWholeDiskId) {
  // An unformatted loop1 must not take the volume of loop10, whose ID begins with loop1's.
  DeviceTable table;
  // Both loop devices are siblings, so loop1 has no volume below it and its search depends on the
  // ID comparison.
  table.devices = {
      Node("/devices/virtual", ""),
      BlockNode("/devices/virtual/block/loop1", "/devices/virtual", false, "/dev/loop1", 7, 1),
      BlockNode("/devices/virtual/block/loop10", "/devices/virtual", true, "/dev/loop10", 7, 10)};
  table.mountinfo = "40 2 7:10 / /mnt/ten rw - ext4 /dev/loop10 rw\n";
  // "/devices/virtual/block/loop10" contains the whole of loop1's ID and leaves "0" over. A plain
  // substring test would therefore answer "/mnt/ten" here.
  EXPECT_EQ(Find(table, "/devices/virtual/block/loop1").drive, "");
  EXPECT_EQ(Find(table, "/devices/virtual/block/loop10").drive, "/mnt/ten");
  // A volume below the disk's folder, or named after it with a "#" tail, is the disk's.
  table.devices[2].instance_id = "/devices/virtual/block/loop1/loop1p1";
  // What is left over is now "/loop1p1", which begins with a separator, so the ID counts as
  // loop1's. The record keeps numbers 7:10 and with them the same mount.
  EXPECT_EQ(Find(table, "/devices/virtual/block/loop1").drive, "/mnt/ten");
}

TEST(FindStorageDrive, OnTheOlderFamilyTakesTheDiskLettersAndAddsOneColon) {
  const DeviceTable table = OlderFamily();
  // The stored texts are "E" and "F:", so the colon is added to the first and not doubled on the
  // second.
  EXPECT_EQ(Find(table, older_family::kDiskWithLetter).drive, "E:");
  EXPECT_EQ(Find(table, older_family::kDiskWithColon).drive, "F:");
  EXPECT_EQ(Find(table, older_family::kDevice).drive, "E:") << "the first disk with letters";
  EXPECT_EQ(Find(table, older_family::kDiskWithoutLetters).drive, "");
}

TEST(FindStorageDrive, OtherPlatformVersionsFindNoDevice) {
  // The second entry differs from the version OlderFamily sets, 4.10, in the minor number alone,
  // so it checks the lower edge of that family.
  const devices::PlatformVersion kVersions[] = {
      {devices::kPlatformNt, 4, 0}, {devices::kPlatformWindows, 4, 9}, {0, 10, 0}};
  for (const auto& version : kVersions) {
    // The same table and ID give the card's mount point in the tests above, so the empty answer
    // comes from the version alone.
    DeviceTable table = CardReader();
    table.version = version;
    const Answer answer = Find(table, card_reader::kSdVolume);
    EXPECT_EQ(answer.result, S_OK);
    EXPECT_EQ(answer.drive, "") << version.platform_id << " " << version.major;
  }
}

TEST(FindStorageDrive, FindsAConnectedShareByItsUncPathInEitherForm) {
  const DeviceTable table = CardReader();
  // The mount table has the share as //nas/photos. Letter case and the direction of each slash,
  // even mixed, must not matter.
  for (const char* unc : {"\\\\nas\\photos", "\\\\NAS\\Photos", "//nas/photos", "\\\\nas/photos"})
    EXPECT_EQ(Find(table, "", unc).drive, kShareMountPoint) << unc;
  // Another share, a folder inside the share, a server without a share and a bare name all miss:
  // the path has to equal the share as a whole.
  for (const char* unc : {"\\\\nas\\other", "\\\\nas\\photos\\2024", "\\\\nas", "photos"})
    EXPECT_EQ(Find(table, "", unc).drive, "") << unc;
}

TEST(FindStorageDrive, ADeviceIdIsUsedAloneEvenWhenTheShareIsConnected) {
  // The share is one the previous test finds, so an empty drive shows that the UNC path was not
  // tried after the device was missed.
  const Answer answer = Find(CardReader(), "/devices/not/here", "\\\\nas\\photos");
  EXPECT_EQ(answer.result, S_OK);
  EXPECT_EQ(answer.drive, "");
}

TEST(FindStorageDrive, MissingDevicesEmptyInputsAndUnreadableTablesGiveNoDriveAndSucceed) {
  EXPECT_EQ(Find(CardReader(), "").drive, "");
  EXPECT_EQ(Find(CardReader(), "", "").result, S_OK);
  EXPECT_EQ(Find(CardReader(), "/devices/not/here").drive, "");
  EXPECT_EQ(Find(DeviceTable{}, card_reader::kSdVolume).drive, "");
  EXPECT_EQ(Find(DeviceTable{}, "", "\\\\nas\\photos").drive, "");

  DeviceTable no_devices = CardReader();
  // Records and mount text stay in place in both changed tables, so only the reported read errors
  // can empty the answers.
  no_devices.devices_error = EACCES;
  EXPECT_EQ(Find(no_devices, card_reader::kSdVolume).drive, "");
  DeviceTable no_mounts = CardReader();
  no_mounts.mounts_read = Result<>(E_ACCESSDENIED, "mountinfo: Permission denied");
  EXPECT_EQ(Find(no_mounts, card_reader::kSdVolume).drive, "");
  // Network drives come from the mount table too, so a failed read of it hides the share as well
  // as the card.
  EXPECT_EQ(Find(no_mounts, "", "\\\\nas\\photos").drive, "");
  for (const auto& table : {no_devices, no_mounts}) {
    EXPECT_EQ(Find(table, card_reader::kSdVolume).result, S_OK);
  }
}

TEST(FindStorageDrive, ANullOutputIsRefused) {
  // Find cannot be used here because it passes a real output each time.
  const FixtureDeviceSource source(CardReader());
  EXPECT_EQ(FindStorageDrive(source, u"", u"", nullptr), E_POINTER);
}

}  // namespace
}  // namespace ctxmgr::drives
