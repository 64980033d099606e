// The mount table is read from the kernel, but what it holds comes from whoever mounted
// something (a share name, a label, a path with any bytes). Any text must parse without fault,
// and every entry read has an absolute mount point and a decoded form no longer than its text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_expect.h"
#include "platform/devices/device_table.h"
#include "platform/devices/drive_table.h"
#include "platform/devices/mount_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  using ctxmgr::fuzzing::Expect;
  for (const auto& entry : ctxmgr::devices::ParseMountInfo(text)) {
    Expect(!entry.mount_point.empty() && entry.mount_point.front() == '/',
           "a mount point is absolute");
    Expect(entry.mount_point.size() <= size && entry.source.size() <= size,
           "decoding never grows a field");
  }
  ctxmgr::devices::DeviceTable table;
  table.mountinfo.assign(text);
  const ctxmgr::devices::DriveTable drives(table);
  for (const auto& drive : drives.LogicalDrives())
    Expect(drives.QueryDosDevice(drive).has_value(), "every drive stands for something");
  for (const auto& share : drives.NetworkDrives())
    Expect(share.remote_name.rfind("\\\\", 0) == 0, "a remote name starts with two backslashes");
  return 0;
}
