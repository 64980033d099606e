/*
 * Resolves a key to its database, id and access, then stamps the read with the store's current
 * state; after false, read may be partly filled and must not be used.
 */
#include "platform/registry/internal/cached_read.h"

#include "platform/registry/internal/handle_table.h"
#include "platform/registry/read_snapshot.h"

namespace ctxmgr::registry {

bool StartCachedRead(HKEY key, CachedRead& read) {
  if (key == HKEY_LOCAL_MACHINE) {
    read.database = &Database::Machine();
    read.id = read.database->LocalMachineId();
    read.access = KEY_ALL_ACCESS;
    read.predefined = true;
    // Close and Abandon reset this id to 0 until RootId looks the key up again.
    if (read.id == 0) return false;
  } else {
    OpenedKeyView view;
    if (!PeekHandle(key, view) || view.database == nullptr) return false;
    read.database = view.database;
    read.id = view.key_id;
    read.access = view.access;
    read.predefined = false;
  }
  if (!read.database->OwnedHere()) return false;
  read.state = read.database->watch().Now();
  return read.state.known && ReadSnapshot::AcceptCachedState(*read.database, read.state);
}

}  // namespace ctxmgr::registry
