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

struct PendingKey {
  std::int64_t id;
  std::u16string sub_key;
  std::uint32_t depth;  // names below the hive's top key
};

// Each key before its subkeys, in the store's order, from a stack of keys still to read instead
// of recursion: a store file can hold a branch deeper than any thread's stack. A key below the
// depth limit refuses the branch (ERROR_INVALID_PARAMETER, as create refuses such a key), so that
// every path written has a bounded length and the walk stays linear in the number of keys.
void ReadBranch(Database& database, PendingKey top, std::uint32_t levels,
                const std::u16string& root, RegFile* file, const ProgressCallback& progress) {
  const std::uint32_t top_depth = top.depth;
  std::vector<PendingKey> pending;
  pending.push_back(std::move(top));
  while (!pending.empty()) {
    PendingKey at = std::move(pending.back());
    pending.pop_back();
    RegFileKey key{root, std::move(at.sub_key), false, {}};
    for (auto& row : ValuesOf(database, at.id)) {
      const auto* bytes = reinterpret_cast<const BYTE*>(row.data.data());
      key.values.push_back({std::move(row.name), false, row.type,
                            std::vector<BYTE>(bytes, bytes + row.data.size())});
      std::string().swap(row.data);  // one copy of a large value at a time
    }
    file->keys.push_back(std::move(key));
    if (progress) progress(file->keys.size(), 0);
    if (at.depth - top_depth >= levels) continue;
    const std::u16string& sub_key = file->keys.back().sub_key;
    auto children = Subkeys(database, at.id);
    if (!children.empty() && at.depth >= kMaxKeyDepth) Fail(ERROR_INVALID_PARAMETER);
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
      pending.push_back(
          {child->id, sub_key.empty() ? child->name : sub_key + u"\\" + child->name, at.depth + 1});
    }
  }
}

// The branch's own key as the store spells it, below the root's key.
PendingKey BranchTop(Database& database, std::int64_t id, std::int64_t root_key) {
  // HKEY_CLASSES_ROOT's key lies below the hive's top key.
  const std::uint32_t root_depth = DepthOf(database, root_key, kMaxKeyDepth);
  std::vector<std::u16string> names;
  for (std::int64_t at = id; at != root_key; at = ParentOf(database, at)) {
    if (root_depth + names.size() >= kMaxKeyDepth) Fail(ERROR_INVALID_PARAMETER);
    names.push_back(ReadKeyRow(database, at).name);
  }
  std::u16string path;
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    if (!path.empty()) path += u'\\';
    path += *name;
  }
  return {id, std::move(path), root_depth + static_cast<std::uint32_t>(names.size())};
}

}  // namespace

Result<RegFile> ReadRegFileBranch(std::uint32_t root_value, std::u16string_view sub_key,
                                  std::uint32_t levels, const ProgressCallback& progress) {
  const HKEY root = RegRootFromValue(root_value);
  if (root == nullptr) {
    return Result<>(HRESULT_FROM_WIN32(static_cast<DWORD>(ERROR_INVALID_HANDLE)),
                    "the branch's root is none of the predefined roots");
  }
  const std::u16string_view root_name = FindPredefinedRoot(root_value)->long_name;
  RegFile branch;
  const LSTATUS status = RunGuarded([&] {
    std::vector<std::u16string_view> names;
    if (const LSTATUS split = SplitKeyPath(sub_key, names); split != ERROR_SUCCESS) return split;
    KeyAccess access = AccessKey(root, KEY_READ, false);
    Database& database = *access.key.database;
    Transaction snapshot(database, Transaction::Kind::kRead);
    const auto id = FindPath(database, access.id, names);
    if (!id) return ERROR_FILE_NOT_FOUND;
    ReadBranch(database, BranchTop(database, *id, access.id), levels, std::u16string(root_name),
               &branch, progress);
    return ERROR_SUCCESS;
  });
  if (status == ERROR_SUCCESS) return branch;
  std::string message = text::Utf16ToUtf8(root_name);
  if (!sub_key.empty()) {
    message += '\\';
    message += text::Utf16ToUtf8(sub_key);
  }
  message += " could not be read";
  return Result<>(HRESULT_FROM_WIN32(static_cast<DWORD>(status)), std::move(message));
}

}  // namespace ctxmgr::registry
