/*
 * Checks the written USB IDs against expected strings, with small builders that fill in the
 * descriptor text for a device, a root hub or an interface. The texts are views of string
 * literals, so they stay valid for as long as the tables use them.
 */
#include "platform/devices/usb_ids.h"

#include <gtest/gtest.h>

namespace ctxmgr::devices {
namespace {

UsbDescriptorText Device(std::string_view product, std::string_view type) {
  UsbDescriptorText text;
  text.product = product;
  text.device_type = type;
  return text;
}

// A root hub is a device with the flag and version added, so it takes the same TYPE path for its
// compatible ID.
UsbDescriptorText RootHub(std::string_view product, std::string_view type,
                          std::string_view version) {
  UsbDescriptorText text = Device(product, type);
  text.is_root_hub = true;
  text.version = version;
  return text;
}

UsbDescriptorText Interface(std::string_view product, std::string_view type,
                            std::string_view number) {
  UsbDescriptorText text;
  text.is_interface = true;
  text.product = product;
  text.interface_type = type;
  text.interface_number = number;
  return text;
}

TEST(UsbIds, WritesTheIdsOfRootHubsHubsDevicesAndInterfaces) {
  struct Case {
    UsbDescriptorText text;
    const char* hardware_id;
    const char* compatible_id;
  };
  // The rows also fix the padding and the bases: product "2" becomes 0002, "bda" becomes 0BDA, and
  // the decimal protocol 80 becomes 50. The interface number ends in a newline to show that it is
  // trimmed.
  const Case kCases[] = {
      {RootHub("1d6b/2/606", "9/0/1", " 2.00"), "USB\\ROOT_HUB20&VID1D6B&PID0002&REV0606",
       "USB\\Class_09&SubClass_00&Prot_01"},
      {RootHub("1d6b/3/606", "9/0/3", " 3.00"), "USB\\ROOT_HUB30&VID1D6B&PID0003&REV0606",
       "USB\\Class_09&SubClass_00&Prot_03"},
      {RootHub("1d6b/1/606", "9/0/0", " 1.10"), "USB\\ROOT_HUB&VID1D6B&PID0001&REV0606",
       "USB\\Class_09&SubClass_00&Prot_00"},
      {Device("5e3/610/9226", "9/0/2"), "USB\\VID_05E3&PID_0610&REV_9226",
       "USB\\Class_09&SubClass_00&Prot_02"},
      {Device("bda/158/5888", "0/0/0"), "USB\\VID_0BDA&PID_0158&REV_5888",
       "USB\\DevClass_00&SubClass_00&Prot_00"},
      {Interface("bda/158/5888", "8/6/80", "01\n"), "USB\\VID_0BDA&PID_0158&REV_5888&MI_01",
       "USB\\Class_08&SubClass_06&Prot_50"},
  };
  for (const Case& c : kCases) {
    const UsbIds ids = BuildUsbIds(c.text);
    EXPECT_EQ(ids.hardware_id, c.hardware_id) << c.text.product;
    EXPECT_EQ(ids.compatible_id, c.compatible_id) << c.text.product;
  }
}

TEST(UsbIds, LeavesAnIdEmptyWhenItsTextDoesNotParse) {
  // The rows cover empty text, too few and too many numbers, values over the limit (1580000 is
  // above FFFF, 256 above 255), characters that are no digits, and an empty middle number. In the
  // last row the product parses, so its hardware ID is empty because of the interface number "zz".
  const UsbDescriptorText kBroken[] = {
      Device("", ""),
      Device("bda/158", "0/0"),
      Device("bda/158/5888/1", "0/0/0/0"),
      Device("bda/1580000/5888", "256/0/0"),
      Device("xyz/158/5888", "-1/0/0"),
      Device("bda//5888", "0//0"),
      Interface("bda/158/5888", "8/6/x", "zz"),
  };
  for (const UsbDescriptorText& text : kBroken) {
    const UsbIds ids = BuildUsbIds(text);
    EXPECT_EQ(ids.hardware_id, "") << text.product;
    EXPECT_EQ(ids.compatible_id, "") << text.product;
  }
}

}  // namespace
}  // namespace ctxmgr::devices
