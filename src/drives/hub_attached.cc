// IsHubAttached and FindHubAttachedAncestor: the node of a USB device plugged into a hub port is
// the one whose parent is a USB hub (its first compatible ID is of the hub class 09) or a root
// hub (its first hardware ID says so).
#include "drives/drive_discovery.h"
#include "platform/devices/device_tree.h"

namespace ctxmgr::drives {
namespace {

using devices::DeviceNode;
using devices::DeviceProperty;
using devices::DeviceTree;

// Both prefixes are 12 characters; the platform compares exactly that many.
constexpr std::string_view kHubClassPrefix = "USB\\Class_09";
constexpr std::string_view kRootHubPrefix = "USB\\ROOT_HUB";

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         devices::EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

std::string Property(const DeviceTree& tree, DeviceNode node, DeviceProperty property) {
  std::string value;
  tree.ReadProperty(node, property, &value);
  return value;
}

}  // namespace

bool IsHubAttached(const DeviceTree& tree, DeviceNode node) {
  const std::optional<DeviceNode> parent = tree.Parent(node);
  if (!parent) return false;
  if (!devices::EqualsIgnoringAsciiCase(Property(tree, *parent, DeviceProperty::kClassName), "USB"))
    return false;
  return StartsWithIgnoringCase(Property(tree, *parent, DeviceProperty::kCompatibleId),
                                kHubClassPrefix) ||
         StartsWithIgnoringCase(Property(tree, *parent, DeviceProperty::kHardwareId),
                                kRootHubPrefix);
}

std::optional<DeviceNode> FindHubAttachedAncestor(const DeviceTree& tree, DeviceNode node) {
  std::optional<DeviceNode> current = node;
  for (int depth = 0; current && depth <= kMaxTreeDepth; ++depth) {
    if (IsHubAttached(tree, *current)) return current;
    current = tree.Parent(*current);
  }
  return std::nullopt;
}

}  // namespace ctxmgr::drives
