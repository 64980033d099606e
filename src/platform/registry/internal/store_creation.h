// How a new store comes to be: set up whole under a temporary name in its directory and linked
// into place only then, so that no process ever meets a database file that is empty or holds
// only part of its schema. A database file that is empty, or one whose log holds its data, is
// then always damage (store_damage.h), never a store being made.
#pragma once

#include <string>

namespace ctxmgr::registry {

// Makes the database at `path` with file mode `mode` (and the directories above it with
// `directory_mode`, both whatever the umask), unless another process was first. False when this
// process may not create it; a setup that fails throws StoreError and leaves nothing behind.
bool CreateStore(const std::string& path, unsigned mode, unsigned directory_mode);

}  // namespace ctxmgr::registry
