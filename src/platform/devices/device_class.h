// The class of a node, as the platform would name it: its class name and class GUID text from
// the node's udev subsystem and device type.
//   USB devices and interfaces       "USB", the USB class
//   partitions, and whole disks that hold a filesystem themselves (a loop device, an
//   unpartitioned card)              "Volume", the volume class
//   other whole disks                "DiskDrive", the disk-drive class
//   network interfaces, input (HID)  their subsystem, the net and HID classes
//   anything else                    its subsystem, no class GUID
#pragma once

#include <string>
#include <string_view>

namespace ctxmgr::devices {

struct DeviceClass {
  std::string name;
  std::string guid;
};

// `holds_filesystem`: a whole disk with a filesystem on it rather than partitions.
DeviceClass ClassifyDevice(std::string_view subsystem, std::string_view devtype,
                           bool holds_filesystem);

}  // namespace ctxmgr::devices
