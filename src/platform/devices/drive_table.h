// The drives of one device table, as the platform's logical-drive, DOS-device and network
// functions answer them. A drive is a mount point of the mount table, listed in the table's
// order; what a drive "stands for" (its DOS device target) is the /dev node of the block device
// mounted there (found by device number among the table's nodes), else the mount's source as
// the table writes it. Mounts of SMB and NFS shares are also the connected network drives: the
// mount point is the local name, \\server\share the remote name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/devices/device_table.h"
#include "platform/devices/mount_info.h"

namespace ctxmgr::devices {

struct NetworkDrive {
  std::string local_name;
  std::string remote_name;
};

class DriveTable {
 public:
  explicit DriveTable(const DeviceTable& table);

  // False when the mount table could not be read.
  bool readable() const { return readable_; }
  // The mount points in the table's order; a point mounted over lists once, at its first place,
  // and stands for what was mounted there last.
  const std::vector<std::string>& LogicalDrives() const { return drives_; }
  // What the drive `mount_point` stands for; nothing for a name that is no drive.
  std::optional<std::string> QueryDosDevice(std::string_view mount_point) const;
  const std::vector<NetworkDrive>& NetworkDrives() const { return network_; }

 private:
  bool readable_;
  std::vector<std::string> drives_;
  std::vector<std::string> targets_;
  std::vector<NetworkDrive> network_;
  std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace ctxmgr::devices
