// FindStorageDrive, the entry point of the discovery.
#include "drives/drive_discovery.h"
#include "platform/object/guard_memory.h"
#include "platform/text/utf.h"

namespace ctxmgr::drives {
namespace {

// A lone letter is a drive name of the letter tables and gets its colon; a mount point path is
// a drive name as it stands.
bool IsLoneLetter(std::string_view drive) {
  return drive.size() == 1 &&
         ((drive[0] >= 'A' && drive[0] <= 'Z') || (drive[0] >= 'a' && drive[0] <= 'z'));
}

}  // namespace

HRESULT FindStorageDrive(const devices::DeviceSource& source,
                         std::u16string_view device_instance_id, std::u16string_view unc_path,
                         BSTR* output) {
  if (output == nullptr) return E_POINTER;
  return object::GuardMemory([&]() -> HRESULT {
    std::string drive;
    HRESULT found = E_FAIL;
    if (!device_instance_id.empty()) {
      const DeviceSnapshot snapshot(source.Read());
      found = FindDeviceDrive(snapshot, text::Utf16ToUtf8(device_instance_id), &drive);
    } else if (!unc_path.empty()) {
      const DeviceSnapshot snapshot(source.Read());
      found = FindNetworkDrive(snapshot, text::Utf16ToUtf8(unc_path), &drive);
    }
    if (FAILED(found)) drive.clear();
    if (IsLoneLetter(drive)) drive.push_back(':');
    object::UniqueBstr copy = object::UniqueBstr::FromUtf8(drive);
    if (copy.is_null()) return E_OUTOFMEMORY;
    *output = copy.release();
    return S_OK;
  });
}

}  // namespace ctxmgr::drives
