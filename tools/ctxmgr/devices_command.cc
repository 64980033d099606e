// ctxmgr devices: the device tree as the device stand-in sees it (instance IDs, the five node
// properties, the mount points of each device) and the connected network drives, so that a user
// finds the instance ID to store under Storage / DeviceInstanceId.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "commands.h"
#include "drives/drive_discovery.h"
#include "json_output.h"
#include "platform/devices/device_tree.h"
#include "platform/devices/drive_table.h"
#include "platform/devices/system_device_source.h"
#include "platform/files/file_error.h"

namespace ctxmgr::cli {
namespace {

using devices::DeviceNode;
using devices::DeviceTree;

// The nodes depth first from each top node, in the table's order, each listed once and at most
// as deep as the discovery walks.
void Visit(const DeviceTree& tree, DeviceNode node, int depth, std::vector<bool>* seen,
           std::vector<DeviceNode>* order) {
  // Top nodes have depth 0, so a node at exactly kMaxTreeDepth is still listed and its children
  // are not. The seen mark ends the recursion if the parent links form a loop. The depth is tested
  // first, so a node refused for its depth stays unmarked.
  if (depth > drives::kMaxTreeDepth || (*seen)[node.index]) return;
  (*seen)[node.index] = true;
  // Added before its children, which puts each parent ahead of its subtree.
  order->push_back(node);
  for (auto child = tree.FirstChild(node); child; child = tree.NextSibling(*child))
    Visit(tree, *child, depth + 1, seen, order);
}

// Collects the nodes in listing order. With the table A, B (child of A), C, D (child of B), the
// result is A, B, D, C.
std::vector<DeviceNode> TreeOrder(const DeviceTree& tree) {
  std::vector<bool> seen(tree.size(), false);
  std::vector<DeviceNode> order;
  for (std::size_t i = 0; i < tree.size(); ++i) {
    // Only nodes without a parent in the tree start a walk; the others are reached through their
    // parent.
    if (!tree.Parent(DeviceNode{i})) Visit(tree, DeviceNode{i}, 0, &seen, &order);
  }
  return order;
}

// Each device node's mount points, in the mount table's order.
std::map<std::string, std::vector<std::string>> MountPointsByDevice(
    const devices::DriveTable& drives) {
  std::map<std::string, std::vector<std::string>> mounts;
  for (const std::string& drive : drives.LogicalDrives()) {
    // A drive without a target is left out. Two mounts of one device share an entry: /media/a and
    // /mnt/b on /dev/sdb1 give "/dev/sdb1" the list {"/media/a", "/mnt/b"}.
    if (auto target = drives.QueryDosDevice(drive)) mounts[*target].push_back(drive);
  }
  return mounts;
}

void PrintField(const char* name, const std::string& value) {
  // An empty value prints no line at all, whereas the JSON form keeps the field with an empty
  // string.
  if (!value.empty()) std::printf("    %s: %s\n", name, value.c_str());
}

Outcome Devices(const Invocation& invocation) {
  // One reading feeds both the tree and the drive table, so the device names and the mount targets
  // matched below come from the same table.
  const devices::DeviceTable table = devices::SystemDevices().Read();
  // Devices and mounts carry separate errors, and both must have been read: otherwise an
  // unreadable table would look like a machine with no devices or no mounts.
  if (table.devices_error != 0) {
    return {E_FAIL, Concatenate({"the device tree could not be read: ",
                                 files::ErrorText(table.devices_error)})};
  }
  if (!table.mounts_read.ok()) {
    return {E_FAIL,
            Concatenate({"the mount table could not be read: ", table.mounts_read.message()})};
  }
  const DeviceTree tree(table.devices);
  const devices::DriveTable drives(table);
  const auto mounts = MountPointsByDevice(drives);
  const auto mount_points_of = [&](const devices::DeviceRecord& record) {
    // A node without a device object name gets no mount points and is not looked up. The name must
    // equal the mount target exactly, as both serve as the map's key.
    const auto found =
        record.device_object_name.empty() ? mounts.end() : mounts.find(record.device_object_name);
    return found == mounts.end() ? std::vector<std::string>() : found->second;
  };

  if (invocation.Json()) {
    nlohmann::ordered_json nodes = nlohmann::ordered_json::array();
    // Both output forms walk TreeOrder, so they list the same nodes in the same order; the JSON
    // array is flat and shows the nesting through "parent".
    for (const DeviceNode node : TreeOrder(tree)) {
      const devices::DeviceRecord& record = tree.Record(node);
      nodes.push_back({{"id", record.instance_id},
                       {"parent", record.parent_id},
                       {"class", record.class_name},
                       {"class_guid", record.class_guid},
                       {"hardware_id", record.hardware_id},
                       {"compatible_id", record.compatible_id},
                       {"device", record.device_object_name},
                       {"mount_points", mount_points_of(record)}});
    }
    nlohmann::ordered_json shares = nlohmann::ordered_json::array();
    for (const auto& share : drives.NetworkDrives())
      shares.push_back({{"mount_point", share.local_name}, {"remote_name", share.remote_name}});
    PrintJson({{"devices", nodes}, {"network_drives", shares}});
    return {};
  }
  for (const DeviceNode node : TreeOrder(tree)) {
    const devices::DeviceRecord& record = tree.Record(node);
    std::printf("%s\n", record.instance_id.c_str());
    // Name and GUID share one line, as in "Volume {...}"; without a GUID the name stands alone.
    PrintField("class", record.class_guid.empty() ? record.class_name
                                                  : record.class_name + " " + record.class_guid);
    PrintField("hardware ID", record.hardware_id);
    PrintField("compatible ID", record.compatible_id);
    PrintField("device", record.device_object_name);
    for (const std::string& mount_point : mount_points_of(record))
      PrintField("mounted at", mount_point);
  }
  // Network drives are listed after the tree because they are not matched to any device node.
  for (const auto& share : drives.NetworkDrives())
    std::printf("network drive %s: %s\n", share.local_name.c_str(), share.remote_name.c_str());
  return {};
}

}  // namespace

const CommandSpec kDevicesCommand = {
    .name = "devices",
    .summary = "List the devices and mounts as the drive discovery sees them.",
    .arguments = {},
    .options = {},
    .json = R"(  {"devices": [{"id": "/devices/...", "parent": "/devices/...", "class": "Volume",
                "class_guid": "{...}", "hardware_id": "USB\\VID_...", "compatible_id": "...",
                "device": "/dev/sdb1", "mount_points": ["/media/..."]}],
   "network_drives": [{"mount_point": "/mnt/...", "remote_name": "\\\\server\\share"}]})",
    .run = &Devices,
};

}  // namespace ctxmgr::cli
