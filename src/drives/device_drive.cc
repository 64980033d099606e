// FindDeviceDrive and FindDriveInSubtree: from a device instance ID to the drive of its volume,
// by the volume method on the NT family and by the disk-drive letters on the older one.
#include "drives/drive_discovery.h"
#include "platform/devices/device_tree.h"

namespace ctxmgr::drives {
namespace {

using devices::DeviceNode;

bool UsesVolumeMethod(const devices::PlatformVersion& version) {
  return version.platform_id == devices::kPlatformNt && version.major >= 5;
}

bool UsesDiskDriveMethod(const devices::PlatformVersion& version) {
  return version.platform_id == devices::kPlatformWindows && version.major == 4 &&
         version.minor > 9;
}

// The first drive, in the drives' order, that stands for the volume's device.
[[nodiscard]] HRESULT FindDriveOfVolume(const DeviceSnapshot& snapshot, DeviceNode node,
                                        std::string* drive) {
  if (!snapshot.drives.readable()) return E_FAIL;
  const std::optional<std::string> name = FindVolumeDeviceName(snapshot.tree, node);
  if (!name) return E_FAIL;
  for (const std::string& candidate : snapshot.drives.LogicalDrives()) {
    const std::optional<std::string> target = snapshot.drives.QueryDosDevice(candidate);
    if (target && devices::EqualsIgnoringAsciiCase(*target, *name)) {
      *drive = candidate;
      return S_OK;
    }
  }
  return E_FAIL;
}

}  // namespace

HRESULT FindDriveInSubtree(const DeviceSnapshot& snapshot, DeviceNode node, std::string* drive) {
  if (UsesVolumeMethod(snapshot.version)) return FindDriveOfVolume(snapshot, node, drive);
  if (UsesDiskDriveMethod(snapshot.version))
    return FindDiskDriveLetters(snapshot.tree, node, drive);
  return E_FAIL;
}

HRESULT FindDeviceDrive(const DeviceSnapshot& snapshot, std::string_view device_instance_id,
                        std::string* drive) {
  if (!snapshot.devices_readable) return E_FAIL;
  const std::optional<DeviceNode> node = snapshot.tree.Locate(device_instance_id);
  if (!node) return E_FAIL;
  HRESULT result = FindDriveInSubtree(snapshot, *node, drive);
  if (FAILED(result)) {
    // A function of a USB device (one slot of a card reader) may hold no volume itself while
    // the device does: search again from the node that sits on the hub. When that node is the
    // one just searched, the answer would be the same.
    const std::optional<DeviceNode> attached = FindHubAttachedAncestor(snapshot.tree, *node);
    if (attached && *attached != *node) result = FindDriveInSubtree(snapshot, *attached, drive);
  }
  return result;
}

}  // namespace ctxmgr::drives
