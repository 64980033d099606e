/*
 * Builds the device tables and mount text that the drive tests search. Node fills the fields
 * shared by all records, and Usb and BlockNode add theirs on top of it. Each table starts with
 * AddSystem and then appends its own records, plus a mount line where it has a mounted volume. A
 * volume is tied to its mount by the major and minor numbers, so a record and its line must be
 * changed together.
 */
#include "drives/fixture_trees_for_tests.h"

namespace ctxmgr::drives::testing {
namespace {

using devices::DeviceRecord;
using devices::DeviceTable;

constexpr char kPci[] = "/devices/pci0000:00";
constexpr char kController[] = "/devices/pci0000:00/0000:00:14.0";
// The two ways a letter may be stored, without and with its colon; the tests expect "E:" and "F:".
constexpr std::string_view kLetter = "E";
constexpr std::string_view kLetterAndColon = "F:";
constexpr char kSystemDisk[] = "/devices/pci0000:00/0000:00:02.0/virtio1/block/vda";

DeviceRecord Usb(std::string id, std::string parent, std::string hardware_id,
                 std::string compatible_id) {
  DeviceRecord record = Node(std::move(id), std::move(parent), "USB", devices::kUsbClassGuid);
  record.hardware_id = std::move(hardware_id);
  record.compatible_id = std::move(compatible_id);
  return record;
}

// The machine around the device under test: its system disk, mounted at /, and a share.
void AddSystem(DeviceTable* table) {
  table->devices.push_back(Node(kPci, ""));
  // Attached directly to kPci although its path names levels in between: the parent ID makes the
  // tree, not the path. Being mounted, it would show up as "/" if a search strayed out of the USB
  // device.
  table->devices.push_back(BlockNode(kSystemDisk, kPci, true, "/dev/vda", 254, 0));
  // This assigns rather than appends, so AddSystem has to run before a builder adds mount lines of
  // its own.
  table->mountinfo =
      "26 32 0:24 / /proc rw,relatime - proc proc rw\n"
      "32 2 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
      "60 32 0:61 / /mnt/photos rw,relatime - cifs //nas/photos rw,vers=3.1.1\n";
}

}  // namespace

// An empty parent ID makes the record a root. Fields not set here keep their DeviceRecord
// defaults.
DeviceRecord Node(std::string id, std::string parent, std::string class_name,
                  std::string class_guid) {
  DeviceRecord record;
  record.instance_id = std::move(id);
  record.parent_id = std::move(parent);
  record.class_name = std::move(class_name);
  record.class_guid = std::move(class_guid);
  return record;
}

DeviceRecord BlockNode(std::string id, std::string parent, bool volume, std::string node,
                       unsigned major, unsigned minor) {
  // Class name and class GUID are chosen together, so a record cannot be a volume by one and a
  // disk by the other.
  DeviceRecord record =
      volume ? Node(std::move(id), std::move(parent), "Volume", devices::kVolumeClassGuid)
             : Node(std::move(id), std::move(parent), "DiskDrive", devices::kDiskDriveClassGuid);
  record.device_object_name = std::move(node);
  // These match the third field of a mount line: 8 and 17 belong to "8:17".
  record.major = major;
  record.minor = minor;
  return record;
}

DeviceTable CardReader() {
  using namespace card_reader;
  DeviceTable table;
  AddSystem(&table);
  // The host and target IDs extend the interface's ID, giving nested paths like those of sysfs.
  const std::string host = std::string(kInterface) + "/host6";
  const std::string target = host + "/target6:0:0";
  table.devices.push_back(Node(kController, kPci, "pci"));
  table.devices.push_back(Usb(kRootHub, kController, "USB\\ROOT_HUB20&VID1D6B&PID0002&REV0606",
                              "USB\\Class_09&SubClass_00&Prot_01"));
  // Sits directly on the root hub, which makes it the node where a search from an empty slot
  // starts again.
  table.devices.push_back(Usb(kReader, kRootHub, "USB\\VID_0BDA&PID_0158&REV_5888",
                              "USB\\DevClass_00&SubClass_00&Prot_00"));
  table.devices.push_back(Usb(kInterface, kReader, "USB\\VID_0BDA&PID_0158&REV_5888&MI_00",
                              "USB\\Class_08&SubClass_06&Prot_50"));
  // SCSI hosts and targets have no device class: the search passes through them.
  table.devices.push_back(Node(host, kInterface, "scsi"));
  table.devices.push_back(Node(target, host, "scsi"));
  // The empty CF slot is listed first, so a search that did not go on past it would fail.
  table.devices.push_back(Node(kCfSlot, target, "scsi"));
  // A disk without a volume below it is how the table shows a slot with no card.
  table.devices.push_back(BlockNode(kCfDisk, kCfSlot, false, "/dev/sdc", 8, 32));
  table.devices.push_back(Node(kSdSlot, target, "scsi"));
  table.devices.push_back(BlockNode(kSdDisk, kSdSlot, false, "/dev/sdb", 8, 16));
  // The one volume below the reader. Its 8:17 has to agree with the mount line added below.
  table.devices.push_back(BlockNode(kSdVolume, kSdDisk, true, "/dev/sdb1", 8, 17));
  table.mountinfo += "70 32 8:17 / /media/user/CARD rw,nosuid - vfat /dev/sdb1 rw\n";
  return table;
}

DeviceTable VolumeElsewhere() {
  using namespace volume_elsewhere;
  DeviceTable table;
  AddSystem(&table);
  // A root of its own, apart from the USB branch, so the volume below it is no descendant of the
  // disk it belongs to.
  table.devices.push_back(Node("ROOT\\VOLMGR\\0000", "", "System"));
  table.devices.push_back(Usb("USB\\ROOT_HUB20\\4&2", "", "USB\\ROOT_HUB20&VID8086&PID1E2D&REV0004",
                              "USB\\Class_09&SubClass_00&Prot_01"));
  table.devices.push_back(Usb(kDevice, "USB\\ROOT_HUB20\\4&2", "USB\\VID_0781&PID_5567&REV_0126",
                              "USB\\Class_08&SubClass_06&Prot_50"));
  // Both disks have numbers 0:0, which no mount line uses, so a mount can be matched only through
  // the volume, 8:49.
  table.devices.push_back(BlockNode(kDisk, kDevice, false, "\\Device\\00000040", 0, 0));
  table.devices.push_back(BlockNode(kOtherDisk, kDevice, false, "\\Device\\00000041", 0, 0));
  table.devices.push_back(BlockNode(kVolume, "ROOT\\VOLMGR\\0000", true, "/dev/sdd1", 8, 49));
  table.mountinfo += "71 32 8:49 / /media/CRUZER rw - exfat /dev/sdd1 rw\n";
  return table;
}

DeviceTable OlderFamily() {
  using namespace older_family;
  DeviceTable table;
  AddSystem(&table);
  // Selects the search by assigned letters; the test with minor version 9 expects no drive.
  table.version = {devices::kPlatformWindows, 4, 10};
  table.devices.push_back(Usb(kDevice, "", "USB\\VID_0BDA&PID_0151&REV_5195", ""));
  // No device name and numbers 0:0 leave the stored letter as the only way to an answer.
  DeviceRecord letter = BlockNode(kDiskWithLetter, kDevice, false, "", 0, 0);
  letter.drive_letter_assignment = std::string(kLetter);
  DeviceRecord colon = BlockNode(kDiskWithColon, kDevice, false, "", 0, 0);
  colon.drive_letter_assignment = std::string(kLetterAndColon);
  // Added ahead of the other two, so a search from the device has to go past a disk without
  // letters before it reaches "E".
  table.devices.push_back(BlockNode(kDiskWithoutLetters, kDevice, false, "", 0, 0));
  table.devices.push_back(letter);
  table.devices.push_back(colon);
  return table;
}

}  // namespace ctxmgr::drives::testing
