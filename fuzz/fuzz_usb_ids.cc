// The descriptors of a USB device reach the device tree as text that the device itself chose
// (its IDs and class codes, through udev). Any text must give either an ID of the platform's
// form or none.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_expect.h"
#include "platform/devices/usb_ids.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte picks the kind of node; the rest splits at NULs into the five texts.
  const std::uint8_t kind = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string_view parts[5];
  for (auto& part : parts) {
    const std::size_t end = rest.find('\0');
    part = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  ctxmgr::devices::UsbDescriptorText text;
  text.is_interface = (kind & 1) != 0;
  text.is_root_hub = (kind & 2) != 0;
  text.product = parts[0];
  text.device_type = parts[1];
  text.interface_type = parts[2];
  text.interface_number = parts[3];
  text.version = parts[4];
  const ctxmgr::devices::UsbIds ids = ctxmgr::devices::BuildUsbIds(text);
  using ctxmgr::fuzzing::Expect;
  Expect(ids.hardware_id.empty() || ids.hardware_id.rfind("USB\\", 0) == 0,
         "a hardware ID starts with USB\\");
  Expect(ids.compatible_id.empty() || ids.compatible_id.rfind("USB\\", 0) == 0,
         "a compatible ID starts with USB\\");
  Expect(ids.hardware_id.size() < 64 && ids.compatible_id.size() < 64,
         "an ID has its fixed form's length");
  return 0;
}
