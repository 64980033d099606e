// FindNetworkDrive: the connected network drive whose remote name is the UNC path, compared
// without regard to ASCII case and to the slash direction.
#include "drives/drive_discovery.h"
#include "platform/devices/remote_name.h"

namespace ctxmgr::drives {

HRESULT FindNetworkDrive(const DeviceSnapshot& snapshot, std::string_view unc_path,
                         std::string* local_name) {
  if (!snapshot.drives.readable()) return E_FAIL;
  for (const devices::NetworkDrive& drive : snapshot.drives.NetworkDrives()) {
    if (devices::SameRemoteName(drive.remote_name, unc_path)) {
      *local_name = drive.local_name;
      return S_OK;
    }
  }
  return E_FAIL;
}

}  // namespace ctxmgr::drives
