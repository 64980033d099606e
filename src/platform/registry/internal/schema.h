// The store's schema and its numbered migrations (PRAGMA user_version holds the number applied).
//
//   keys(id, parent, name, folded, class, last_write)
//     id         never reused (AUTOINCREMENT), so a handle to a deleted key can never find a
//                newer key in its place; parent 0 marks a hive's top key (HKEY_LOCAL_MACHINE, ...)
//     name       UTF-16 as created; folded = FoldedKey(name), unique among siblings
//     last_write FILETIME units (100 ns since 1601)
//   vals(seq, key, name, folded, type, data, written)
//     seq        creation order; overwriting a value keeps its place
//     written    FILETIME of the value's last set (version 2): a key's last-write time is the
//                later of its own last_write and its values' written, so setting a value writes
//                its own row only
//
// Every database holds all top keys; which of them a hive uses is the caller's business.
#pragma once

#include <cstdint>

namespace ctxmgr::registry {

class Database;

inline constexpr int kSchemaVersion = 2;

// Brings a writable database to kSchemaVersion (no-op when it is there). A database written by a
// newer version is left untouched: ERROR_ACCESS_DENIED.
void MigrateSchema(Database& database);

// Refuses a database whose schema `version` is newer than kSchemaVersion: ERROR_ACCESS_DENIED,
// with the versions noted as the thread's store problem.
[[noreturn]] void FailNewerSchema(const Database& database, int version);

// Whether the database carries this store's application id (store_damage.h).
bool CarriesStoreId(Database& database);

// The schema version of a database, read without changing it.
int SchemaVersion(Database& database);

// Now in FILETIME units.
std::int64_t FileTimeNow();

}  // namespace ctxmgr::registry
