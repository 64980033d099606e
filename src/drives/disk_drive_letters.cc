// FindDiskDriveLetters: the older platform family's way to a drive, the letters its disk
// drives' device keys keep ("CurrentDriveLetterAssignment"). Depth first; only a node of class
// "DiskDrive" with letters answers.
#include "drives/drive_discovery.h"
#include "platform/devices/device_tree.h"

namespace ctxmgr::drives {
namespace {

using devices::DeviceNode;
using devices::DeviceTree;

[[nodiscard]] HRESULT Search(const DeviceTree& tree, DeviceNode node, int depth,
                             std::string* letters) {
  if (depth > kMaxTreeDepth) return E_FAIL;
  std::string class_name;
  tree.ReadProperty(node, devices::DeviceProperty::kClassName, &class_name);
  std::string assigned;
  tree.ReadDriveLetterAssignment(node, &assigned);
  if (devices::EqualsIgnoringAsciiCase(class_name, "DiskDrive") && !assigned.empty()) {
    *letters = std::move(assigned);
    return S_OK;
  }
  for (std::optional<DeviceNode> child = tree.FirstChild(node); child;
       child = tree.NextSibling(*child)) {
    if (SUCCEEDED(Search(tree, *child, depth + 1, letters))) return S_OK;
  }
  return E_FAIL;
}

}  // namespace

HRESULT FindDiskDriveLetters(const DeviceTree& tree, DeviceNode node, std::string* letters) {
  return Search(tree, node, 0, letters);
}

}  // namespace ctxmgr::drives
