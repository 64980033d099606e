// Who may do what through the service's registry interface (IQXKVORegistry). The service writes
// the machine store with its own rights for whoever calls, so the raw writes, which reach further
// than the objects' own methods, are kept for root and the members of the administrators' group;
// every local user may read the machine's roots. HKEY_CURRENT_USER is no root of the service's:
// a user's own store is that user's to open, and the service's own would be root's.
//
// Outside a call of the bus (no caller set for the thread: the object used in-process) the
// process's own rights apply and nothing is refused here.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/hresult.h"

namespace ctxmgr::service {

inline constexpr char kDefaultAdministratorsGroup[] = "ctxmgr-admin";

// The group whose members may write (qxctxsvc --admin-group); kDefaultAdministratorsGroup until
// set.
void SetAdministratorsGroup(std::string name);
const std::string& AdministratorsGroup();

// S_OK, or E_ACCESSDENIED with an error record that says why and what to do instead.
[[nodiscard]] HRESULT CheckRegistryRoot(std::uint32_t root_value);
[[nodiscard]] HRESULT CheckRegistryWrite();

// Publishes `description` as the registry interface's error record and answers `code`.
HRESULT RegistryRefusal(HRESULT code, const std::string& description);

}  // namespace ctxmgr::service
