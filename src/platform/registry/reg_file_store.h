// .reg files against the store: applying a parsed file, and reading a branch into the model for
// writing. Applying writes each database the file touches (the machine's; the user's for
// HKEY_CURRENT_USER) in one transaction, so a failure part way leaves that database as it was.
// A failure's code is the store's status as a result code (HRESULT_FROM_WIN32; SystemErrorOf gives
// the status back), and its message names the key.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/base/progress.h"
#include "platform/base/result.h"
#include "platform/registry/reg_file_model.h"
#include "platform/registry/registry.h"

namespace ctxmgr::registry {

// Applies `file` in its order: [-KEY] deletes the key with all below it (a missing key is no
// error), [KEY] creates the key and its parents, "name"=- deletes a value (a missing one is no
// error), any other value is set. The machine database is written first, then the user's. A key
// more than kMaxKeyDepth names below its hive's top key gives ERROR_INVALID_PARAMETER.
// `progress`, when given, hears after each key how many of the file's keys are applied.
Result<> ApplyRegFile(const RegFile& file, const ProgressCallback& progress = {});

// The key `sub_key` under the root numbered `root_value` and everything below it, keys in the
// store's order (each key before its subkeys), values in creation order, all from one snapshot.
// A branch that holds a key more than kMaxKeyDepth names below its hive's top key (a store
// written before the limit, or damaged) gives ERROR_INVALID_PARAMETER and nothing.
// `levels` bounds how far below the branch's key the read goes (1: the key and its subkeys).
// `progress`, when given, hears after each key how many keys are read (the total is not known).
inline constexpr std::uint32_t kWholeBranch = 0xFFFFFFFFu;
Result<RegFile> ReadRegFileBranch(std::uint32_t root_value, std::u16string_view sub_key,
                                  std::uint32_t levels = kWholeBranch,
                                  const ProgressCallback& progress = {});

}  // namespace ctxmgr::registry
