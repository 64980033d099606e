// Device and drive discovery: from what the suite stored about a device's storage (the device's
// instance ID, or the UNC path of its share) to the drive under which it is reached.
//
// For a device the search walks the device tree from the device down to its volume and matches
// the volume's device name against what each drive stands for; when the device node is only a
// function of a USB device (a memory-card slot of a card reader) and its own subtree holds no
// volume, it searches again from the node that sits on the USB hub. For a share it looks
// through the connected network drives. Here a drive is a mount point, so the answer is a mount
// point path ("/media/CARD"), or a letter with a colon where a table gives letters.
//
// Every walk is bounded by kMaxTreeDepth, so a device table whose links loop, or that is deeper
// than any real machine's, gives an answer (usually none) instead of running forever or
// through the stack.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "drives/device_snapshot.h"
#include "platform/base/hresult.h"
#include "platform/devices/device_table.h"
#include "platform/devices/device_tree.h"
#include "platform/object/bstr.h"

namespace ctxmgr::drives {

// Deeper than any real device tree (sysfs paths of USB storage run to about 15 levels).
inline constexpr int kMaxTreeDepth = 64;

// The entry point. The output receives the drive, or an empty text when none is found, and the
// result is S_OK either way; E_OUTOFMEMORY only when the output cannot be allocated (it is then
// left as it was). A device instance ID, when given, is used alone: the UNC path is then not
// looked up among the network drives.
[[nodiscard]] HRESULT FindStorageDrive(const devices::DeviceSource& source,
                                       std::u16string_view device_instance_id,
                                       std::u16string_view unc_path, BSTR* output);

// The operations it is made of. Each gives E_FAIL where it finds nothing.
[[nodiscard]] HRESULT FindDeviceDrive(const DeviceSnapshot& snapshot,
                                      std::string_view device_instance_id, std::string* drive);
[[nodiscard]] HRESULT FindDriveInSubtree(const DeviceSnapshot& snapshot, devices::DeviceNode node,
                                         std::string* drive);
// The physical device object name of the first volume at or below `node` (depth first), or of
// the volume whose instance ID contains a disk's own (see the instance-ID rule in the .cc).
std::optional<std::string> FindVolumeDeviceName(const devices::DeviceTree& tree,
                                                devices::DeviceNode node);
// The letters assigned to the first disk drive at or below `node`, as the older platform family
// keeps them.
[[nodiscard]] HRESULT FindDiskDriveLetters(const devices::DeviceTree& tree,
                                           devices::DeviceNode node, std::string* letters);
bool IsHubAttached(const devices::DeviceTree& tree, devices::DeviceNode node);
std::optional<devices::DeviceNode> FindHubAttachedAncestor(const devices::DeviceTree& tree,
                                                           devices::DeviceNode node);
[[nodiscard]] HRESULT FindNetworkDrive(const DeviceSnapshot& snapshot, std::string_view unc_path,
                                       std::string* local_name);

}  // namespace ctxmgr::drives
