/*
 * Runs a table of subsystem, device type and filesystem flag through ClassifyDevice and compares
 * the name and GUID text with the expected ones.
 */
#include "platform/devices/device_class.h"

#include <gtest/gtest.h>

#include "platform/devices/device_table.h"

namespace ctxmgr::devices {
namespace {

TEST(DeviceClass, NamesTheClassesTheDiscoveryTellsApart) {
  struct Case {
    const char* subsystem;
    const char* devtype;
    bool holds_filesystem;
    const char* name;
    const char* guid;
  };
  // The two block disk rows differ only in the flag, which alone moves the result from DiskDrive
  // to Volume. The rows with an empty GUID cover the fallback, where the subsystem itself becomes
  // the name, even when it is empty.
  const Case kCases[] = {
      {"usb", "usb_device", false, "USB", kUsbClassGuid},
      {"usb", "usb_interface", false, "USB", kUsbClassGuid},
      {"block", "disk", false, "DiskDrive", kDiskDriveClassGuid},
      {"block", "disk", true, "Volume", kVolumeClassGuid},
      {"block", "partition", false, "Volume", kVolumeClassGuid},
      {"net", "", false, "net", kNetClassGuid},
      {"scsi", "scsi_device", false, "scsi", ""},
      {"usb", "", false, "usb", ""},  // an endpoint or port, not a device
      {"", "", false, "", ""},
  };
  for (const Case& c : kCases) {
    const DeviceClass result = ClassifyDevice(c.subsystem, c.devtype, c.holds_filesystem);
    // The result's side is a std::string, so this compares text and not pointers.
    EXPECT_EQ(result.name, c.name) << c.subsystem << "/" << c.devtype;
    EXPECT_EQ(result.guid, c.guid) << c.subsystem << "/" << c.devtype;
  }
}

}  // namespace
}  // namespace ctxmgr::devices
