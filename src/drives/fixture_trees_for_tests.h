// Device tables for the discovery's tests, each one a machine in a state worth a case:
//   CardReader        a USB card reader on a root hub with two slots: the SD slot's card is
//                     mounted at /media/user/CARD, the CF slot is empty
//   VolumeElsewhere   a USB disk whose volume hangs off a volume manager, named after the disk
//   OlderFamily       the older platform family: disks keep their drive letters
// and the helpers to build more.
#pragma once

#include <string>

#include "platform/devices/device_table.h"

namespace ctxmgr::drives::testing {

namespace card_reader {
inline constexpr char kRootHub[] = "/devices/pci0000:00/0000:00:14.0/usb2";
inline constexpr char kReader[] = "/devices/pci0000:00/0000:00:14.0/usb2/2-1";
inline constexpr char kInterface[] = "/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0";
inline constexpr char kSdSlot[] =
    "/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0";
inline constexpr char kSdDisk[] =
    "/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb";
inline constexpr char kSdVolume[] =
    "/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb/sdb1";
inline constexpr char kCfSlot[] =
    "/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:1";
inline constexpr char kCfDisk[] =
    "/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:1/block/sdc";
inline constexpr char kMountPoint[] = "/media/user/CARD";
}  // namespace card_reader

namespace volume_elsewhere {
inline constexpr char kDevice[] = "USB\\VID_0781&PID_5567\\4C530001";
inline constexpr char kDisk[] = "USBSTOR\\DISK&VEN_SANDISK&PROD_CRUZER&REV_1.00\\4C530001&0";
inline constexpr char kVolume[] =
    "STORAGE\\VOLUME\\_??_USBSTOR#DISK&VEN_SANDISK&PROD_CRUZER&REV_1.00#4C530001&0#"
    "{53f56307-b6bf-11d0-94f2-00a0c91efb8b}";
inline constexpr char kOtherDisk[] = "USBSTOR\\DISK&VEN_OTHER&PROD_STICK&REV_1.00\\77&0";
inline constexpr char kMountPoint[] = "/media/CRUZER";
}  // namespace volume_elsewhere

namespace older_family {
inline constexpr char kDevice[] = "USB\\VID_0BDA&PID_0151\\5&1";
inline constexpr char kDiskWithLetter[] = "USBSTOR\\DISK&VEN_GENERIC\\5&1&0";
inline constexpr char kDiskWithColon[] = "USBSTOR\\DISK&VEN_GENERIC\\5&1&1";
inline constexpr char kDiskWithoutLetters[] = "USBSTOR\\DISK&VEN_GENERIC\\5&1&2";
}  // namespace older_family

inline constexpr char kShareMountPoint[] = "/mnt/photos";

devices::DeviceRecord Node(std::string id, std::string parent, std::string class_name = "",
                           std::string class_guid = "");
devices::DeviceRecord BlockNode(std::string id, std::string parent, bool volume, std::string node,
                                unsigned major, unsigned minor);

// Each includes the root filesystem's disk and its mount, and a CIFS share //nas/photos
// mounted at kShareMountPoint.
devices::DeviceTable CardReader();
devices::DeviceTable VolumeElsewhere();
devices::DeviceTable OlderFamily();

}  // namespace ctxmgr::drives::testing
