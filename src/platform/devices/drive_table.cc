/*
 * Walks the parsed mount table once and gives each distinct mount point a slot, shared by the
 * drive list, the targets and the remote names; index_ maps a mount point to its slot. The network
 * drives are collected only after the walk, when it is settled which mount is on top.
 */
#include "platform/devices/drive_table.h"

#include <cstdint>
#include <map>
#include <utility>

#include "platform/devices/remote_name.h"

namespace ctxmgr::devices {
namespace {

using DeviceNumber = std::pair<std::uint32_t, std::uint32_t>;

std::map<DeviceNumber, std::string> DeviceNodesByNumber(const std::vector<DeviceRecord>& records) {
  std::map<DeviceNumber, std::string> nodes;
  for (const DeviceRecord& record : records) {
    // 0:0 means the record has no block device number; if several records share a number, the
    // first one supplies the node.
    if ((record.major != 0 || record.minor != 0) && !record.device_object_name.empty())
      nodes.try_emplace(DeviceNumber{record.major, record.minor}, record.device_object_name);
  }
  return nodes;
}

}  // namespace

DriveTable::DriveTable(const DeviceTable& table) : readable_(table.mounts_read.ok()) {
  if (!readable_) return;
  const auto nodes = DeviceNodesByNumber(table.devices);
  // A later mount on the same point hides the earlier one: the drive keeps its place and shows
  // what is mounted last.
  std::vector<std::optional<std::string>> remotes;
  for (MountEntry& mount : ParseMountInfo(table.mountinfo)) {
    const auto node = nodes.find(DeviceNumber{mount.major, mount.minor});
    std::string target = node != nodes.end() ? node->second : mount.source;
    auto remote = RemoteNameOfMount(mount.fstype, mount.source);
    // The size before the push is the slot a new drive is about to get. The key is copied here, so
    // the mount point can still be moved into drives_ afterwards.
    const auto [at, added] = index_.try_emplace(mount.mount_point, drives_.size());
    if (added) {
      drives_.push_back(std::move(mount.mount_point));
      targets_.push_back(std::move(target));
      remotes.push_back(std::move(remote));
    } else {
      targets_[at->second] = std::move(target);
      // Replaced even by an empty value, so a share covered by a local mount is no longer listed
      // as a network drive.
      remotes[at->second] = std::move(remote);
    }
  }
  for (std::size_t i = 0; i < drives_.size(); ++i) {
    if (remotes[i]) network_.push_back({drives_[i], std::move(*remotes[i])});
  }
}

std::optional<std::string> DriveTable::QueryDosDevice(std::string_view mount_point) const {
  const auto found = index_.find(std::string(mount_point));
  if (found == index_.end()) return std::nullopt;
  return targets_[found->second];
}

}  // namespace ctxmgr::devices
