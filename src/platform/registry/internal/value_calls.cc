#include "platform/registry/internal/value_calls.h"

#include "platform/registry/internal/key_store.h"
#include "platform/registry/internal/store_error.h"
#include "platform/registry/internal/transaction.h"
#include "platform/registry/read_snapshot.h"

namespace ctxmgr::registry {

// One statement on the hit path; only a miss asks whether the key itself is gone. Alone it
// needs no transaction of its own; inside a snapshot it reads in the snapshot's.
LSTATUS ReadValue(HKEY key, std::u16string_view name, ValueRow& value) {
  return RunGuarded([&] {
    KeyAccess access = AccessKey(key, KEY_QUERY_VALUE, false);
    ReadSnapshot::JoinRead(*access.key.database);
    if (FindValue(*access.key.database, access.id, name, value)) return ERROR_SUCCESS;
    return KeyExists(*access.key.database, access.id) ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
  });
}

LSTATUS WriteValue(HKEY key, std::u16string_view name, DWORD type, std::string_view data) {
  if (name.size() > kMaxValueNameChars) return ERROR_INVALID_PARAMETER;
  return RunGuarded([&] {
    KeyAccess access = AccessKey(key, KEY_SET_VALUE, false);
    Database& database = *access.key.database;
    Transaction write(database, Transaction::Kind::kWrite);
    // The touch also tells whether the key is still there: one statement fewer per write.
    if (!TouchKey(database, access.id)) return ERROR_KEY_DELETED;
    PutValue(database, access.id, name, type, data);
    write.Commit();
    return ERROR_SUCCESS;
  });
}

LSTATUS ReadValueAt(HKEY key, DWORD index, ValueRow& value) {
  return RunGuarded([&] {
    KeyAccess access = AccessKey(key, KEY_QUERY_VALUE, false);
    Database& database = *access.key.database;
    Transaction snapshot(database, Transaction::Kind::kRead);
    auto row = ValueAt(database, access.id, index);
    if (!row) return KeyExists(database, access.id) ? ERROR_NO_MORE_ITEMS : ERROR_KEY_DELETED;
    value = std::move(*row);
    return ERROR_SUCCESS;
  });
}

LSTATUS DeleteValue(HKEY key, std::u16string_view name) {
  return RunGuarded([&] {
    KeyAccess access = AccessKey(key, KEY_SET_VALUE, false);
    Database& database = *access.key.database;
    Transaction write(database, Transaction::Kind::kWrite);
    if (!TouchKey(database, access.id)) return ERROR_KEY_DELETED;
    if (!EraseValue(database, access.id, name)) return ERROR_FILE_NOT_FOUND;
    write.Commit();
    return ERROR_SUCCESS;
  });
}

}  // namespace ctxmgr::registry
