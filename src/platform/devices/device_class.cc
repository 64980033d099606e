/*
 * Tests the subsystem first and the device type second; the first match wins, and a pair that
 * matches nothing keeps its subsystem as the name, with no GUID.
 */
#include "platform/devices/device_class.h"

#include "platform/devices/device_table.h"

namespace ctxmgr::devices {

DeviceClass ClassifyDevice(std::string_view subsystem, std::string_view devtype,
                           bool holds_filesystem) {
  if (subsystem == "usb" && (devtype == "usb_device" || devtype == "usb_interface"))
    return {"USB", kUsbClassGuid};
  if (subsystem == "block") {
    // Must come before the plain disk test, which would otherwise claim disks that hold a
    // filesystem too.
    if (devtype == "partition" || (devtype == "disk" && holds_filesystem))
      return {"Volume", kVolumeClassGuid};
    if (devtype == "disk") return {"DiskDrive", kDiskDriveClassGuid};
  }
  if (subsystem == "net") return {std::string(subsystem), kNetClassGuid};
  if (subsystem == "hid") return {std::string(subsystem), kHidClassGuid};
  return {std::string(subsystem), ""};
}

}  // namespace ctxmgr::devices
