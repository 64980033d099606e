// What the device stand-in knows of a machine at one moment: its device nodes with their
// properties and parent links, its mount table as text, and the platform version it answers.
// A DeviceSource fills one table per request, from the live system (system_device_source.h) or
// from a fixture (fixture_device_source.h); everything above reads only the table, so every
// case of the discovery runs without real hardware.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/result.h"

namespace ctxmgr::devices {

// The class GUIDs, as the platform writes them in a node's class GUID property.
inline constexpr char kVolumeClassGuid[] = "{71a27cdd-812a-11d0-bec7-08002be2f5a5}";
inline constexpr char kDiskDriveClassGuid[] = "{4d36e967-e325-11ce-bfc1-08002be10318}";
inline constexpr char kUsbClassGuid[] = "{36fc9e60-c465-11cf-8056-444553540000}";
inline constexpr char kNetClassGuid[] = "{4d36e972-e325-11ce-bfc1-08002be10318}";
inline constexpr char kHidClassGuid[] = "{745a17a0-74d3-11d0-b6fe-00a0c90f57da}";

// One device node. The instance ID is the node's sysfs path below /sys as udev names it
// ("/devices/pci0000:00/..."); a fixture may use any text.
struct DeviceRecord {
  std::string instance_id;
  std::string parent_id;  // empty for a node at the top of the tree
  std::string class_name;
  std::string class_guid;
  std::string hardware_id;         // first hardware ID
  std::string compatible_id;       // first compatible ID
  std::string device_object_name;  // the /dev node
  // The older platform family's per-disk value "CurrentDriveLetterAssignment"; Linux has none,
  // fixtures set it to run the disk-drive method.
  std::string drive_letter_assignment;
  // The block device number, which ties a mount to its device; 0:0 when the node has none.
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
};

// The platform identifiers of the version query.
inline constexpr std::uint32_t kPlatformWindows = 1;  // the older family
inline constexpr std::uint32_t kPlatformNt = 2;

struct PlatformVersion {
  std::uint32_t platform_id = kPlatformNt;
  std::uint32_t major = 10;
  std::uint32_t minor = 0;
};

struct DeviceTable {
  // 0, or the errno of why the device tree could not be read.
  int devices_error = 0;
  std::vector<DeviceRecord> devices;
  // How reading the mount table went: a failure names the file and why (platform/files).
  Result<> mounts_read;
  std::string mountinfo;  // the text of /proc/self/mountinfo
  PlatformVersion version;
};

class DeviceSource {
 public:
  virtual ~DeviceSource() = default;
  // A fresh table: devices plugged in or removed since the last read show.
  virtual DeviceTable Read() const = 0;
};

}  // namespace ctxmgr::devices
