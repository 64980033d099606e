// Keeping a store safe while it is in use: a consistent copy of it, and SQLite's own check of
// its file. Both work on the machine store of the current location (store_location.h) and go
// through the same ownership and damage checks as every call: only the store's owner runs them.
#pragma once

#include <string>
#include <vector>

#include "platform/registry/registry.h"

namespace ctxmgr::registry {

// Writes a copy of the machine database as it is at one moment (writers in other processes go
// on meanwhile) to `target`: a new file, mode 0600, complete on its own and replacing `target`
// only once it is written whole. A `target` that exists and is not a regular file (a symbolic
// link, a directory, a device, a FIFO) is refused with ERROR_INVALID_PARAMETER and left alone;
// so is the store's own database. A store that does not exist gives ERROR_FILE_NOT_FOUND; one
// that cannot be read, its status (the store problem says why).
LSTATUS BackupMachineStore(const std::string& target);

// Runs SQLite's integrity check on the machine database. ERROR_SUCCESS with no findings when the
// file is sound; ERROR_BADDB with SQLite's findings (one line each, at most 100) when it is not;
// ERROR_FILE_NOT_FOUND when there is no store, and the refusal where it is damaged or not ours.
LSTATUS CheckMachineStore(std::vector<std::string>* findings);

}  // namespace ctxmgr::registry
