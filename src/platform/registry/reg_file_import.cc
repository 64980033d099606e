#include <algorithm>
#include <string>
#include <vector>

#include "platform/registry/internal/key_path.h"
#include "platform/registry/internal/key_store.h"
#include "platform/registry/internal/store_error.h"
#include "platform/registry/internal/transaction.h"
#include "platform/registry/internal/value_store.h"
#include "platform/registry/predefined_roots.h"
#include "platform/registry/reg_file_store.h"
#include "platform/text/utf.h"

namespace ctxmgr::registry {
namespace {

// Where a key of the file lives: its top key row in a database, and the names below it.
struct Placement {
  std::u16string_view top_key;
  std::u16string path;
};

Placement PlaceKey(const RegFileKey& key) {
  const PredefinedRoot* root = FindPredefinedRootByName(key.root);
  if (root == nullptr) return {key.root, key.sub_key};
  std::u16string path;
  for (const std::u16string_view name : root->below_top) {
    if (!path.empty()) path += u'\\';
    path += name;
  }
  if (!key.sub_key.empty() && !path.empty()) path += u'\\';
  return {root->top_key, path + key.sub_key};
}

bool InUserDatabase(const RegFileKey& key) {
  const PredefinedRoot* root = FindPredefinedRootByName(key.root);
  return root != nullptr && root->user;
}

std::vector<std::u16string_view> NamesOf(std::u16string_view path) {
  std::vector<std::u16string_view> names;
  if (const LSTATUS status = SplitKeyPath(path, names); status != ERROR_SUCCESS) Fail(status);
  return names;
}

// The path of the key line before, with the id of each of its keys. Key lines come each before
// its subkeys, so a line's path mostly begins with the one before, and the keys already found or
// made for that part need no lookup again: a deep branch imports in time linear in its keys.
struct PreviousPath {
  std::int64_t top = 0;
  std::vector<std::u16string> names;
  std::vector<std::int64_t> ids;

  void Forget() {
    top = 0;
    names.clear();
    ids.clear();
  }
};

std::int64_t CreateFromPrevious(Database& database, std::int64_t top,
                                const std::vector<std::u16string_view>& names,
                                PreviousPath& previous) {
  std::size_t known = 0;
  if (previous.top == top) {
    const std::size_t common = std::min(names.size(), previous.names.size());
    while (known < common && names[known] == previous.names[known]) ++known;
  }
  previous.top = top;
  previous.names.resize(known);
  previous.ids.resize(known);
  std::int64_t id = known == 0 ? top : previous.ids.back();
  for (std::size_t i = known; i < names.size(); ++i) {
    id = CreatePath(database, id, {names[i]}, std::nullopt).id;
    previous.names.emplace_back(names[i]);
    previous.ids.push_back(id);
  }
  return id;
}

void ApplyKey(Database& database, std::int64_t top, const std::u16string& path,
              const RegFileKey& key, PreviousPath& previous) {
  const auto names = NamesOf(path);
  // What create refuses, a file cannot make either; deleting a deeper branch is fine.
  if (!key.remove && names.size() > kMaxKeyDepth) Fail(ERROR_INVALID_PARAMETER);
  if (key.remove) {
    previous.Forget();  // the keys it remembers may be among those deleted
    if (const auto target = FindPath(database, top, names)) {
      const std::int64_t above = ParentOf(database, *target);
      RemoveSubtree(database, *target, false);
      TouchKey(database, above);
    }
    return;
  }
  const std::int64_t id = CreateFromPrevious(database, top, names, previous);
  for (const auto& value : key.values) {
    if (value.remove) {
      EraseValue(database, id, value.name);
    } else {
      const std::string_view data(reinterpret_cast<const char*>(value.data.data()),
                                  value.data.size());
      PutValue(database, id, value.name, value.type, data);
    }
  }
  if (!key.values.empty()) TouchKey(database, id);
}

// Every key of `file` that lives in the database of `root_handle`, in one write transaction.
// `failed` is left at the key being applied when the store refused it.
[[nodiscard]] LSTATUS ApplyToDatabase(const RegFile& file, HKEY root_handle, bool user,
                                      const ProgressCallback& progress, std::uint64_t* done,
                                      const RegFileKey** failed) {
  bool any = false;
  for (const auto& key : file.keys) any = any || InUserDatabase(key) == user;
  if (!any) return ERROR_SUCCESS;
  return RunGuarded([&] {
    KeyAccess access = AccessKey(root_handle, 0, false);
    Database& database = *access.key.database;
    Transaction write(database, Transaction::Kind::kWrite);
    PreviousPath previous;
    for (const auto& key : file.keys) {
      if (InUserDatabase(key) != user) continue;
      *failed = &key;
      const Placement placement = PlaceKey(key);
      ApplyKey(database, database.RootId(placement.top_key), placement.path, key, previous);
      ++*done;
      if (progress) progress(*done, file.keys.size());
    }
    *failed = nullptr;
    write.Commit();
    return ERROR_SUCCESS;
  });
}

}  // namespace

Result<> ApplyRegFile(const RegFile& file, const ProgressCallback& progress) {
  std::uint64_t done = 0;
  const RegFileKey* failed = nullptr;
  LSTATUS status = ApplyToDatabase(file, HKEY_LOCAL_MACHINE, false, progress, &done, &failed);
  if (status == ERROR_SUCCESS) {
    status = ApplyToDatabase(file, HKEY_CURRENT_USER, true, progress, &done, &failed);
  }
  if (status == ERROR_SUCCESS) return {};
  // A failure of the commit or of opening the database belongs to no one key.
  std::string message = "the store could not be written";
  if (failed != nullptr) {
    message = '[';
    message += text::Utf16ToUtf8(failed->Path());
    message += "] could not be applied";
  }
  return {HRESULT_FROM_WIN32(static_cast<DWORD>(status)), std::move(message)};
}

}  // namespace ctxmgr::registry
