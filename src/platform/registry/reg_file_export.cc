#include <string>
#include <vector>

#include "platform/registry/internal/key_path.h"
#include "platform/registry/internal/key_store.h"
#include "platform/registry/internal/store_error.h"
#include "platform/registry/internal/transaction.h"
#include "platform/registry/internal/value_store.h"
#include "platform/registry/predefined_roots.h"
#include "platform/registry/reg_file_store.h"

namespace ctxmgr::registry {
namespace {

void ReadBranch(Database& database, std::int64_t id, const std::u16string& root,
                const std::u16string& subKey, RegFile* file) {
  RegFileKey key{root, subKey, false, {}};
  for (auto& row : ValuesOf(database, id)) {
    const auto* bytes = reinterpret_cast<const BYTE*>(row.data.data());
    key.values.push_back(
        {std::move(row.name), false, row.type, std::vector<BYTE>(bytes, bytes + row.data.size())});
  }
  file->keys.push_back(std::move(key));
  for (const auto& child : Subkeys(database, id)) {
    ReadBranch(database, child.id, root, subKey.empty() ? child.name : subKey + u"\\" + child.name,
               file);
  }
}

}  // namespace

LSTATUS ReadRegFileBranch(std::uint32_t rootValue, std::u16string_view subKey, RegFile* file) {
  const HKEY root = RegRootFromValue(rootValue);
  if (root == nullptr) return ERROR_INVALID_HANDLE;
  const std::u16string_view rootName = FindPredefinedRoot(rootValue)->long_name;
  return RunGuarded([&] {
    std::vector<std::u16string_view> names;
    if (const LSTATUS status = SplitKeyPath(subKey, names); status != ERROR_SUCCESS) return status;
    KeyAccess access = AccessKey(root, KEY_READ, false);
    Database& database = *access.key.database;
    Transaction snapshot(database, Transaction::Kind::kRead);
    const auto id = FindPath(database, access.id, names);
    if (!id) return ERROR_FILE_NOT_FOUND;
    // The branch's own key keeps the spelling the store has for it.
    std::u16string path;
    for (std::int64_t at = *id; at != access.id; at = ParentOf(database, at)) {
      const std::u16string name = ReadKeyRow(database, at).name;
      path = path.empty() ? name : name + u"\\" + path;
    }
    RegFile branch;
    ReadBranch(database, *id, std::u16string(rootName), path, &branch);
    *file = std::move(branch);
    return ERROR_SUCCESS;
  });
}

}  // namespace ctxmgr::registry
