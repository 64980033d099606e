// The first hardware ID and first compatible ID of a USB node, written from its descriptors the
// way the platform writes them:
//   root hub    USB\ROOT_HUB20&VID1D6B&PID0002&REV0606   (ROOT_HUB for USB 1, ROOT_HUB30 for 3)
//   device      USB\VID_0BDA&PID_0158&REV_5888            USB\Class_09&SubClass_00&Prot_02,
//                                                         or USB\DevClass_00&... for a device
//                                                         whose interfaces carry the class
//   interface   USB\VID_0BDA&PID_0158&REV_5888&MI_00      USB\Class_08&SubClass_06&Prot_50
// The descriptors arrive as udev's text (PRODUCT "vid/pid/bcd" in hex, TYPE and INTERFACE
// "class/subclass/protocol" in decimal, bInterfaceNumber and the version as sysfs writes them).
// Text that does not parse leaves the ID empty.
#pragma once

#include <string>
#include <string_view>

namespace ctxmgr::devices {

struct UsbDescriptorText {
  bool is_interface = false;
  bool is_root_hub = false;
  std::string_view product;           // PRODUCT
  std::string_view device_type;       // TYPE
  std::string_view interface_type;    // INTERFACE
  std::string_view interface_number;  // bInterfaceNumber
  std::string_view version;           // the USB version of a root hub, " 2.00"
};

struct UsbIds {
  std::string hardware_id;
  std::string compatible_id;
};

UsbIds BuildUsbIds(const UsbDescriptorText& text);

}  // namespace ctxmgr::devices
