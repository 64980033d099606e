/*
 * Runs the system source against the machine the tests run on, so the checks are about the shape
 * of the result and not about particular devices. They cover the tree being closed under parents,
 * the root mount being found among the drives, the class of the root's block device, and a mount
 * table that can't be opened.
 */
#include "platform/devices/system_device_source.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <set>

#include "platform/base/system_error.h"
#include "platform/devices/device_tree.h"
#include "platform/devices/drive_table.h"

namespace ctxmgr::devices {
namespace {

TEST(SystemDeviceSource, ReadsThisMachinesDevicesAndMounts) {
  const DeviceTable table = SystemDevices().Read();
  ASSERT_EQ(table.devices_error, 0);
  ASSERT_TRUE(table.mounts_read.ok()) << table.mounts_read.message();
  EXPECT_EQ(table.version.platform_id, kPlatformNt);
  ASSERT_FALSE(table.devices.empty());

  // Every node is listed once, and every parent it names is in the table: the tree has its top.
  std::set<std::string> ids;
  // The IDs are gathered in a pass of their own, since a child is listed before the parents its
  // walk reaches.
  for (const DeviceRecord& record : table.devices) {
    EXPECT_EQ(record.instance_id.rfind("/devices/", 0), 0u) << record.instance_id;
    EXPECT_TRUE(ids.insert(record.instance_id).second) << record.instance_id;
  }
  for (const DeviceRecord& record : table.devices) {
    if (!record.parent_id.empty()) {
      EXPECT_EQ(ids.count(record.parent_id), 1u) << record.parent_id;
    }
  }

  const DriveTable drives(table);
  const auto& list = drives.LogicalDrives();
  ASSERT_NE(std::find(list.begin(), list.end(), "/"), list.end());
  ASSERT_TRUE(drives.QueryDosDevice("/"));
}

TEST(SystemDeviceSource, TheRootFilesystemsBlockDeviceIsAVolumeOrHoldsOne) {
  struct stat root {};
  ASSERT_EQ(::stat("/", &root), 0);
  const DeviceTable table = SystemDevices().Read();
  const DeviceRecord* device = nullptr;
  for (const DeviceRecord& record : table.devices) {
    // RecordOf fills in the numbers for block devices alone, so a record at 0:0 is not taken for
    // the root's device.
    if (record.major == major(root.st_dev) && record.minor == minor(root.st_dev) &&
        (record.major != 0 || record.minor != 0))
      device = &record;
  }
  // The root may lie on an overlay or another filesystem with an anonymous device number, as in a
  // container; there is then nothing to check.
  if (device == nullptr)
    GTEST_SKIP() << "the root filesystem is on no block device here (" << major(root.st_dev) << ":"
                 << minor(root.st_dev) << ")";
  EXPECT_EQ(device->class_guid, kVolumeClassGuid) << device->instance_id;
  EXPECT_EQ(device->class_name, "Volume");
  // Ties both halves of the table together: the drive found through the mount table must lead to
  // the node name that udev gave.
  EXPECT_EQ(DriveTable(table).QueryDosDevice("/").value_or(""), device->device_object_name);
}

TEST(SystemDeviceSource, AMissingMountTableIsReportedAndTheDevicesStillRead) {
  const SystemDeviceSource source("/nonexistent/mountinfo");
  const DeviceTable table = source.Read();
  EXPECT_EQ(SystemErrorOf(table.mounts_read), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(table.mounts_read.message(), "/nonexistent/mountinfo: No such file or directory");
  // A failed mount table must not turn into a device error, though the drive table built from it
  // is not readable.
  EXPECT_EQ(table.devices_error, 0);
  EXPECT_FALSE(DriveTable(table).readable());
}

}  // namespace
}  // namespace ctxmgr::devices
