// Where the registry databases live. The machine database (HKLM, HKU, HKCC; HKCR inside HKLM) is
// one for every user; HKCU is one database per user. CTXMGR_STATE_DIR moves both, so tests and
// demonstrations never touch the machine's store.
#pragma once

#include <optional>
#include <string>

namespace ctxmgr::registry {

// From now on this process uses `directory` for the machine database and `directory`/users/ for
// the per-user ones (tests, the CLI's --store). Handles opened before keep their database.
// An empty name, or one that names something other than a directory, is refused: false, the
// location stays as it was and `problem` (when given) says why. A directory that does not exist
// yet is taken; the first write creates it (where it can: below a file it never can, and the
// store then reads as missing).
bool UseStateDirectory(const std::string& directory, std::string* problem = nullptr);

// <state>/machine.db, state = the directory given above, else CTXMGR_STATE_DIR, else
// /var/lib/ctxmgr.
std::string MachineDatabasePath();
// The user the machine store belongs to (the owner of the directory MachineDatabasePath names,
// through any symbolic links, as the store itself judges it), or nothing when that directory is
// not there or cannot be looked at. Only its owner opens the store; anyone else goes through the
// service.
std::optional<unsigned> MachineStoreOwner();
// <state>/users/<uid>.db when a state directory is given or the caller is root; otherwise
// ${XDG_STATE_HOME:-$HOME/.local/state}/ctxmgr/user.db, where only an absolute XDG_STATE_HOME
// or HOME counts (HOME else comes from the password database). Empty when the caller has no
// absolute home at all: HKCU then reads as empty and refuses writes.
std::string UserDatabasePath();

}  // namespace ctxmgr::registry
