/*
 * Parses the USB descriptor text of a node and formats its hardware and compatible IDs. Number and
 * Triple are strict and return nothing on any misfit, and BuildUsbIds then leaves that ID empty.
 * The two IDs are built independently, so a bad class text does not cost the hardware ID.
 */
#include "platform/devices/usb_ids.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace ctxmgr::devices {
namespace {

// Sysfs text can carry padding, as in " 2.00" or "01\n", which from_chars would refuse.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\n')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.remove_suffix(1);
  return text;
}

std::optional<unsigned> Number(std::string_view text, int base, unsigned max) {
  text = Trim(text);
  if (text.empty() || text.size() > 8) return std::nullopt;
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end != text.data() + text.size() || value > max) return std::nullopt;
  return value;
}

// Three numbers separated by "/", each at most `max`.
std::optional<std::array<unsigned, 3>> Triple(std::string_view text, int base, unsigned max) {
  std::array<unsigned, 3> values{};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t slash = text.find('/');
    // The first two numbers must be followed by a slash and the third must not: "0/0" fails at i =
    // 1 and "0/0/0/0" at i = 2.
    if ((slash == std::string_view::npos) != (i == 2)) return std::nullopt;
    const auto value = Number(text.substr(0, slash), base, max);
    if (!value) return std::nullopt;
    values[i] = *value;
    if (slash != std::string_view::npos) text.remove_prefix(slash + 1);
  }
  return values;
}

std::string Format(const char* format, unsigned a, unsigned b, unsigned c, unsigned d = 0) {
  char buffer[80];
  const int written = std::snprintf(buffer, sizeof buffer, format, a, b, c, d);
  // snprintf returns the untruncated length and that many bytes are copied, so a format must yield
  // at most 79 characters. The longest here yields 30.
  return written > 0 ? std::string(buffer, static_cast<std::size_t>(written)) : std::string();
}

std::string RootHubName(std::string_view version) {
  version = Trim(version);
  // " 2.00" gives ROOT_HUB20; "1.10" and a missing version fall through to the plain name.
  if (!version.empty() && version.front() == '2') return "USB\\ROOT_HUB20";
  if (!version.empty() && version.front() >= '3' && version.front() <= '9')
    return "USB\\ROOT_HUB30";
  return "USB\\ROOT_HUB";
}

std::string ClassId(const char* prefix, const std::array<unsigned, 3>& type) {
  return prefix + Format("%02X&SubClass_%02X&Prot_%02X", type[0], type[1], type[2]);
}

}  // namespace

UsbIds BuildUsbIds(const UsbDescriptorText& text) {
  UsbIds ids;
  const auto product = Triple(text.product, 16, 0xFFFF);
  if (product) {
    const auto [vendor, id, release] = *product;
    if (text.is_root_hub && !text.is_interface) {
      ids.hardware_id =
          RootHubName(text.version) + Format("&VID%04X&PID%04X&REV%04X", vendor, id, release);
    } else {
      ids.hardware_id = Format("USB\\VID_%04X&PID_%04X&REV_%04X", vendor, id, release);
      if (text.is_interface) {
        const auto number = Number(text.interface_number, 16, 0xFF);
        // Without a valid interface number the whole ID is dropped, or the interface would carry
        // the ID of its device.
        ids.hardware_id = number ? ids.hardware_id + Format("&MI_%02X", *number, 0, 0) : "";
      }
    }
  }
  if (text.is_interface) {
    // Read as decimal and written as hex: "8/6/80" ends in Prot_50.
    if (const auto type = Triple(text.interface_type, 10, 0xFF))
      ids.compatible_id = ClassId("USB\\Class_", *type);
  } else if (const auto type = Triple(text.device_type, 10, 0xFF)) {
    ids.compatible_id = ClassId((*type)[0] == 0 ? "USB\\DevClass_" : "USB\\Class_", *type);
  }
  return ids;
}

}  // namespace ctxmgr::devices
