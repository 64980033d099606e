// FindVolumeDeviceName: the device name of the volume at or below a node.
//
// Depth first: a node of the volume class answers with its own device name; otherwise its
// children are searched in order. A disk drive whose children hold no volume may still have
// one elsewhere in the tree (on the platform volumes hang off a volume manager, not their disk):
// then the first volume whose instance ID contains the disk's instance ID, with every backslash
// turned into "#", is the disk's volume (the instance-ID rule); the disk's ID must end there or
// be followed by a separator.
//
// A node without a readable class (sysfs has many: SCSI hosts and targets, bus roots) is
// neither a volume nor a disk, and the search goes on into its children: stopping there would
// never reach the disk below a USB device's interface.
#include "drives/device_class_guids.h"
#include "drives/drive_discovery.h"
#include "platform/devices/device_table.h"
#include "platform/text/utf.h"

namespace ctxmgr::drives {
namespace {

using devices::DeviceNode;
using devices::DeviceProperty;
using devices::DeviceTree;

std::optional<GUID> ClassOf(const DeviceTree& tree, DeviceNode node) {
  std::string text;
  if (!tree.ReadProperty(node, DeviceProperty::kClassGuid, &text)) return std::nullopt;
  return object::GuidFromString(text::Utf8ToUtf16(text));
}

std::optional<std::string> DeviceNameOf(const DeviceTree& tree, DeviceNode node) {
  std::string name;
  if (!tree.ReadProperty(node, DeviceProperty::kPhysicalDeviceObjectName, &name))
    return std::nullopt;
  return name;
}

// The disk's ID must stand whole in the volume's: followed by its end or a separator. Without
// that the disk /devices/virtual/block/loop1 would take the volume of loop10.
bool ContainsWhole(std::string_view text, std::string_view part) {
  if (part.empty()) return false;
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + 1)) {
    const std::size_t end = at + part.size();
    if (end == text.size() || text[end] == '#' || text[end] == '/' || text[end] == '\\')
      return true;
  }
  return false;
}

std::optional<std::string> VolumeByInstanceId(const DeviceTree& tree, DeviceNode disk) {
  std::string pattern = devices::FoldAsciiCase(tree.InstanceId(disk));
  for (char& c : pattern) {
    if (c == '\\') c = '#';
  }
  for (const DeviceNode volume : tree.NodesOfClass(devices::kVolumeClassGuid)) {
    if (ContainsWhole(devices::FoldAsciiCase(tree.InstanceId(volume)), pattern))
      return DeviceNameOf(tree, volume);
  }
  return std::nullopt;
}

std::optional<std::string> Search(const DeviceTree& tree, DeviceNode node, int depth) {
  if (depth > kMaxTreeDepth) return std::nullopt;
  const GUID device_class = ClassOf(tree, node).value_or(GUID_NULL);
  if (device_class == GUID_DEVCLASS_VOLUME) return DeviceNameOf(tree, node);
  for (std::optional<DeviceNode> child = tree.FirstChild(node); child;
       child = tree.NextSibling(*child)) {
    if (std::optional<std::string> name = Search(tree, *child, depth + 1)) return name;
  }
  if (device_class == GUID_DEVCLASS_DISKDRIVE) return VolumeByInstanceId(tree, node);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> FindVolumeDeviceName(const DeviceTree& tree, DeviceNode node) {
  return Search(tree, node, 0);
}

}  // namespace ctxmgr::drives
