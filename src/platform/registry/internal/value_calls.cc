#include "platform/registry/internal/value_calls.h"

#include "platform/registry/internal/cache_keys.h"
#include "platform/registry/internal/cached_read.h"
#include "platform/registry/internal/key_store.h"
#include "platform/registry/internal/store_error.h"
#include "platform/registry/internal/transaction.h"
#include "platform/registry/read_snapshot.h"

namespace ctxmgr::registry {

LSTATUS ReadValue(HKEY key, std::u16string_view name, ValueSink& sink) {
  thread_local std::string buffer;
  return RunGuarded([&] {
    CachedRead read;
    if (StartCachedRead(key, read)) {
      if ((read.access & KEY_QUERY_VALUE) != KEY_QUERY_VALUE) return ERROR_ACCESS_DENIED;
      LSTATUS status = ERROR_SUCCESS;
      const auto use = [&](const CachedAnswer& answer) {
        status = answer.status;
        if (status == ERROR_SUCCESS) sink.Take(answer.type, answer.data);
      };
      if (read.database->cache().Find(ValueCacheKey(read.id, name, buffer), read.state, use)) {
        return status;
      }
    }
    // One statement when the value is there; only a miss asks whether the key itself is gone.
    // Alone it needs no transaction of its own; inside a snapshot it reads in the snapshot's.
    KeyAccess access = AccessKeyToRead(key, KEY_QUERY_VALUE, false);
    Database& database = *access.store;
    const bool joined = ReadSnapshot::JoinRead(database);
    // Both statements begin after this reading: when the state is the same at Remember, they
    // saw it.
    const StoreState state = joined ? database.readState() : database.watch().Now();
    ValueRow value;
    LSTATUS status = ERROR_SUCCESS;
    if (!FindValue(database, access.id, name, value)) {
      status = KeyExists(database, access.id) ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
    }
    database.cache().Remember(ValueCacheKey(access.id, name, buffer), state, database.watch(),
                              {status, value.type, 0, value.data});
    if (status == ERROR_SUCCESS) sink.Take(value.type, value.data);
    return status;
  });
}

LSTATUS WriteValue(HKEY key, std::u16string_view name, DWORD type, std::string_view data) {
  if (name.size() > kMaxValueNameChars) return ERROR_INVALID_PARAMETER;
  return RunGuarded([&] {
    KeyAccess access = AccessKey(key, KEY_SET_VALUE, false);
    Database& database = *access.key.database;
    Transaction write(database, Transaction::Kind::kWrite);
    // The value's row carries its write time: the key's row is only read, to see it is there.
    // The name is folded once, for the row and for the cache entry the write drops.
    thread_local std::string buffer;
    const std::string_view entry = ValueCacheKey(access.id, name, buffer);
    if (!PutValue(database, access.id, name, entry.substr(kValueCacheKeyPrefix), type, data)) {
      return ERROR_KEY_DELETED;
    }
    database.NoteChange(entry);
    write.Commit();
    return ERROR_SUCCESS;
  });
}

LSTATUS ReadValueAt(HKEY key, DWORD index, ValueRow& value) {
  return RunGuarded([&] {
    KeyAccess access = AccessKeyToRead(key, KEY_QUERY_VALUE, false);
    Database& database = *access.store;
    // As a value query: one statement when there is a value at `index`, which alone needs no
    // transaction of its own; inside a snapshot it reads in the snapshot's.
    (void)ReadSnapshot::JoinRead(database);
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
    thread_local std::string buffer;
    database.NoteChange(ValueCacheKey(access.id, name, buffer));
    write.Commit();
    return ERROR_SUCCESS;
  });
}

}  // namespace ctxmgr::registry
