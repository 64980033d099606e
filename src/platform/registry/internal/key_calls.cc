/*
 * Carries out the registry's key operations: opening, creating, closing, deleting and listing
 * keys, and counting what a key holds. A call that reaches the store splits its subkey path if it
 * takes one, turns the handle into a KeyAccess that carries the store's lock, and works inside a
 * Transaction. RunGuarded surrounds that work, so a failure thrown by Fail comes back as a status.
 * Reads go to parent.store, which may be the thread's reader; changes go to the key's own database
 * and count only once Commit has run.
 */
#include "platform/registry/internal/key_calls.h"

#include <algorithm>

#include "platform/registry/internal/cache_keys.h"
#include "platform/registry/internal/cached_read.h"
#include "platform/registry/internal/key_path.h"
#include "platform/registry/internal/key_store.h"
#include "platform/registry/internal/store_error.h"
#include "platform/registry/internal/string_data.h"
#include "platform/registry/internal/transaction.h"
#include "platform/registry/internal/value_store.h"
#include "platform/text/utf.h"

namespace ctxmgr::registry {
namespace {

// Throws a refused path's status, so call it inside RunGuarded. The names are views into the
// caller's text, which must outlive them; a null path gives an empty list.
std::vector<std::u16string_view> SplitOrFail(OptionalName path) {
  std::vector<std::u16string_view> names;
  const LSTATUS status = SplitKeyPath(path.value_or(std::u16string_view{}), names);
  if (status != ERROR_SUCCESS) Fail(status);
  return names;
}

bool IsPredefined(HKEY key) { return RegRootValue(key) != 0; }

// The key `names` leads to from `read`'s key, answered by the cache: nullopt when the cache does
// not know, else the status and the id.
std::optional<CachedAnswer> OpenFromCache(const CachedRead& read,
                                          const std::vector<std::u16string_view>& names) {
  // One buffer serves both lookups below: building the second key overwrites the first, which is
  // no longer needed by then.
  thread_local std::string buffer;
  ReadCache& cache = read.database->cache();
  CachedAnswer answer;
  const auto take = [&](const CachedAnswer& found) { answer = found; };
  // A handle's key may have been deleted since it was opened (a root's top key never is).
  if (!read.predefined) {
    if (!cache.Find(KeyCacheKey(read.id, buffer), read.state, take)) return std::nullopt;
    if (answer.status != ERROR_SUCCESS) return CachedAnswer{ERROR_KEY_DELETED, REG_NONE, 0, {}};
  }
  if (names.empty()) return CachedAnswer{ERROR_SUCCESS, REG_NONE, read.id, {}};
  // These must be the same keys FindChild and FindPath remember their answers under, one name by
  // parent and longer paths whole; otherwise the lookup would not find what they stored.
  const std::string_view lookup = names.size() == 1 ? ChildCacheKey(read.id, names.front(), buffer)
                                                    : PathCacheKey(read.id, names, buffer);
  if (!cache.Find(lookup, read.state, take)) return std::nullopt;
  return answer;
}

}  // namespace

// Tries the cache first and reads the store only when the cache has no answer. A null or empty
// sub_key opens the same key again under a new handle, which carries the access asked for here,
// not that of the handle passed in.
LSTATUS OpenKey(HKEY key, OptionalName sub_key, REGSAM access, HKEY* result) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  return RunGuarded([&] {
    // Keeps its capacity between calls on a thread; SplitKeyPath clears the old views before
    // adding new ones.
    thread_local std::vector<std::u16string_view> names;
    const LSTATUS split = SplitKeyPath(sub_key.value_or(std::u16string_view{}), names);
    if (split != ERROR_SUCCESS) return split;
    CachedRead read;
    if (StartCachedRead(key, read)) {
      // A remembered "not found" is an answer too and ends the call; only nullopt falls through to
      // the store.
      if (const auto answer = OpenFromCache(read, names)) {
        if (answer->status != ERROR_SUCCESS) return answer->status;
        *result = InsertHandle({read.database->shared_from_this(), answer->id, access});
        return ERROR_SUCCESS;
      }
    }
    // Existence is not verified here because it is checked inside the transaction below. The new
    // handle is given parent.key.database, not parent.store, since the store may be a reader that
    // belongs to this thread.
    KeyAccess parent = AccessKeyToRead(key, 0, false);
    Database& database = *parent.store;
    Transaction snapshot(database, Transaction::Kind::kRead);
    // Asked inside the read, so that the answer is remembered with the lookup's state.
    if (!IsPredefined(key) && !KeyExists(database, parent.id)) return ERROR_KEY_DELETED;
    const auto id = FindPath(database, parent.id, names);
    if (!id) return ERROR_FILE_NOT_FOUND;
    *result = InsertHandle({parent.key.database, *id, access});
    return ERROR_SUCCESS;
  });
}

// An existing key is opened without a write transaction, so a reader of a store it may not
// write still gets "create if missing" on keys that are there. Creating does not depend on the
// parent handle's rights, as on the platform: the system opens keys for reading and creates
// missing subkeys below them.
LSTATUS CreateKey(HKEY key, OptionalName sub_key, OptionalName key_class, DWORD options,
                  REGSAM access, HKEY* result, DWORD* disposition) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  return RunGuarded([&] {
    const auto names = SplitOrFail(sub_key);
    // The parent handle needs no right, but its key must still exist; AccessKey picks the key's
    // own database because a write may follow.
    KeyAccess parent = AccessKey(key, 0, true);
    Database& database = *parent.key.database;
    std::optional<std::int64_t> existing;
    {
      // The inner block ends this read before the write transaction below begins.
      Transaction snapshot(database, Transaction::Kind::kRead);
      existing = FindPath(database, parent.id, names);
    }
    DWORD outcome = REG_OPENED_EXISTING_KEY;
    if (!existing) {
      // A key that vanishes at restart is not kept: the store outlives the boot.
      if ((options & REG_OPTION_VOLATILE) != 0) return ERROR_NOT_SUPPORTED;
      // Another process may have changed the store since the read ended, so the parent is checked
      // again and CreatePath walks the path afresh. If the whole path has appeared meanwhile,
      // nothing is added and the outcome stays REG_OPENED_EXISTING_KEY.
      Transaction write(database, Transaction::Kind::kWrite);
      if (!KeyExists(database, parent.id)) return ERROR_KEY_DELETED;
      // The sum is the depth of the last name, whether or not the names before it exist: a parent
      // two levels below its top key plus three names gives 5. The check comes before any row is
      // written.
      if (DepthOf(database, parent.id, kMaxKeyDepth) + names.size() > kMaxKeyDepth) {
        return ERROR_INVALID_PARAMETER;
      }
      const CreatedPath created = CreatePath(database, parent.id, names, key_class);
      if (created.created) outcome = REG_CREATED_NEW_KEY;
      // Committed before the handle is made, so no handle refers to a key whose creation failed to
      // commit.
      write.Commit();
      existing = created.id;
    }
    *result = InsertHandle({parent.key.database, *existing, access});
    if (disposition != nullptr) *disposition = outcome;
    return ERROR_SUCCESS;
  });
}

// Predefined roots have no slot in the handle table, so closing one succeeds and changes nothing.
// For other handles, erasing moves the slot to its next generation, so closing the same value
// again straight away gives ERROR_INVALID_HANDLE.
LSTATUS CloseKey(HKEY key) {
  if (IsPredefined(key)) return ERROR_SUCCESS;
  return EraseHandle(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

// A key that still has subkeys is refused with ERROR_ACCESS_DENIED, as the platform does:
// deleting a whole branch takes DeleteTree, so nothing below is lost by accident.
LSTATUS DeleteKey(HKEY key, OptionalName sub_key) {
  // A null name is refused, while an empty one means the key behind the handle itself.
  if (!sub_key) return ERROR_INVALID_PARAMETER;
  return RunGuarded([&] {
    const auto names = SplitOrFail(sub_key);
    if (names.empty() && IsPredefined(key)) return ERROR_ACCESS_DENIED;
    KeyAccess parent = AccessKey(key, 0, true);
    Database& database = *parent.key.database;
    Transaction write(database, Transaction::Kind::kWrite);
    const auto target = FindPath(database, parent.id, names);
    if (!target) return ERROR_FILE_NOT_FOUND;
    // Read before the removal, because the parent link goes away with the row. Parent 0 marks a
    // top key; an ordinary handle opened on one with an empty path passes the IsPredefined test
    // above and is stopped here.
    const std::int64_t above = ParentOf(database, *target);
    if (above == 0) return ERROR_ACCESS_DENIED;
    if (HasSubkeys(database, *target)) return ERROR_ACCESS_DENIED;
    RemoveSubtree(database, *target, false);
    TouchKey(database, above);
    write.Commit();
    return ERROR_SUCCESS;
  });
}

// With a path, removes that key and all below it. With a null or empty path the key itself stays,
// but its own values go along with its subkeys.
LSTATUS DeleteTree(HKEY key, OptionalName sub_key) {
  return RunGuarded([&] {
    const auto names = SplitOrFail(sub_key);
    KeyAccess parent = AccessKey(key, 0, true);
    Database& database = *parent.key.database;
    Transaction write(database, Transaction::Kind::kWrite);
    const auto target = FindPath(database, parent.id, names);
    if (!target) return ERROR_FILE_NOT_FOUND;
    const bool keep_top = names.empty();
    const std::int64_t above = ParentOf(database, *target);
    RemoveSubtree(database, *target, keep_top);
    // The time is set on the key that survives and whose contents changed: the kept key itself, or
    // else the removed key's parent.
    TouchKey(database, keep_top ? *target : above);
    write.Commit();
    return ERROR_SUCCESS;
  });
}

// Entries are numbered from 0 in the order of their folded names, so adding or deleting a subkey
// between calls can shift the rest.
LSTATUS ReadSubkeyAt(HKEY key, DWORD index, SubkeyEntry& entry) {
  return RunGuarded([&] {
    KeyAccess parent = AccessKeyToRead(key, KEY_ENUMERATE_SUB_KEYS, false);
    Database& database = *parent.store;
    Transaction snapshot(database, Transaction::Kind::kRead);
    auto row = SubkeyAt(database, parent.id, index);
    // No row means either past the end or a deleted parent, and only then is the key looked up.
    // With three subkeys, indexes 0 to 2 give entries and 3 gives ERROR_NO_MORE_ITEMS.
    if (!row) return KeyExists(database, parent.id) ? ERROR_NO_MORE_ITEMS : ERROR_KEY_DELETED;
    entry = {std::move(row->name), std::move(row->key_class), row->last_write};
    return ERROR_SUCCESS;
  });
}

// Key info needs no right on the handle, as on the platform.
LSTATUS ReadKeySummary(HKEY key, KeySummary& summary) {
  return RunGuarded([&] {
    KeyAccess access = AccessKeyToRead(key, 0, false);
    Database& database = *access.store;
    // The row, subkeys and values are read in one transaction so that they describe the same
    // state. A deleted key makes ReadKeyRow fail before summary is touched.
    Transaction snapshot(database, Transaction::Kind::kRead);
    KeyRow row = ReadKeyRow(database, access.id);
    summary.key_class = std::move(row.key_class);
    summary.last_write = row.last_write;
    summary.subkeys.clear();
    // The subkeys' own times are left at 0; CountKeyInfo does not use them.
    for (auto& subkey : Subkeys(database, access.id)) {
      summary.subkeys.push_back({std::move(subkey.name), std::move(subkey.key_class), 0});
    }
    summary.values = ValuesOf(database, access.id);
    return ERROR_SUCCESS;
  });
}

KeyInfoNumbers CountKeyInfo(const KeySummary& summary, bool utf8) {
  // Lengths leave out any terminator: "Software" measures 8 either way, while "é" as one UTF-16
  // unit measures 1 for a wide caller and 2 for an 8-bit one.
  const auto measure = [utf8](std::u16string_view name) {
    return static_cast<DWORD>(utf8 ? text::Utf16ToUtf8(name).size() : name.size());
  };
  KeyInfoNumbers numbers;
  numbers.sub_keys = static_cast<DWORD>(summary.subkeys.size());
  for (const auto& subkey : summary.subkeys) {
    numbers.max_sub_key_chars = std::max(numbers.max_sub_key_chars, measure(subkey.name));
    if (subkey.key_class) {
      numbers.max_class_chars = std::max(numbers.max_class_chars, measure(*subkey.key_class));
    }
  }
  numbers.values = static_cast<DWORD>(summary.values.size());
  for (const auto& value : summary.values) {
    numbers.max_value_name_chars = std::max(numbers.max_value_name_chars, measure(value.name));
    // Data is converted before it is measured, because an 8-bit caller's copy can differ in size
    // from the stored bytes.
    const auto bytes = utf8 ? DataForUtf8Caller(value).size() : value.data.size();
    numbers.max_value_bytes = std::max(numbers.max_value_bytes, static_cast<DWORD>(bytes));
  }
  return numbers;
}

void ReportKeyInfo(const KeyInfoNumbers& numbers, DWORD* sub_keys, DWORD* max_sub_key_chars,
                   DWORD* max_class_chars, DWORD* values, DWORD* max_value_name_chars,
                   DWORD* max_value_bytes) {
  const std::pair<DWORD*, DWORD> outputs[] = {{sub_keys, numbers.sub_keys},
                                              {max_sub_key_chars, numbers.max_sub_key_chars},
                                              {max_class_chars, numbers.max_class_chars},
                                              {values, numbers.values},
                                              {max_value_name_chars, numbers.max_value_name_chars},
                                              {max_value_bytes, numbers.max_value_bytes}};
  for (const auto& [out, number] : outputs) {
    if (out != nullptr) *out = number;
  }
}

}  // namespace ctxmgr::registry
