// The mutexes SQLite takes inside itself, given to it before its first use in the process: its
// own sleep as soon as one is taken, and readers on several threads meet one of them at the start
// and end of every read transaction. These try for a moment first.
#pragma once

namespace ctxmgr::registry {

// False when SQLite is in use already (then its own stay).
bool UseSpinningSqliteMutexes();

}  // namespace ctxmgr::registry
