// Where the registry databases live. The machine database (HKLM, HKU, HKCC; HKCR inside HKLM) is
// one for every user; HKCU is one database per user. CTXMGR_STATE_DIR moves both, so tests and
// demonstrations never touch the machine's store.
#pragma once

#include <string>

namespace ctxmgr::registry {

// From now on this process uses `directory` for the machine database and `directory`/users/ for
// the per-user ones (tests, the CLI's --store). Handles opened before keep their database.
void UseStateDirectory(const std::string& directory);

// <state>/machine.db, state = the directory given above, else CTXMGR_STATE_DIR, else
// /var/lib/ctxmgr.
std::string MachineDatabasePath();
// <state>/users/<uid>.db when a state directory is given or the caller is root; otherwise
// ${XDG_STATE_HOME:-$HOME/.local/state}/ctxmgr/user.db.
std::string UserDatabasePath();

}  // namespace ctxmgr::registry
