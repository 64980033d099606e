// The reg commands against the service (--bus): the service's registry interface
// (IQXKVORegistry) on the tool's bus connection, its answers made into the same models and
// outcomes that the store in this process gives, so that each command prints, words its errors
// and exits alike in both modes. Whether a caller may read or write is the service's to say; its
// refusals come with its own words.
#pragma once

#include <cstdint>
#include <string>

#include "command.h"
#include "outcome.h"
#include "platform/reg_file/reg_file_rooted_path.h"
#include "platform/reg_file/reg_file_writer.h"
#include "platform/registry/reg_file_model.h"

namespace ctxmgr::cli {

// The key and `levels` below it (registry::kWholeBranch: all of it), as ReadRegFileBranch reads
// it; a failure is worded as BranchUnread words it for `key_text`.
Outcome ServiceReadBranch(const registry::RootedPath& path, std::uint32_t levels,
                          const std::string& key_text, registry::RegFile* branch);

// The value `name` of the key, named as asked; a key that cannot be opened is "cannot open
// KEY", a value that cannot be read "cannot read the value NAME of KEY".
Outcome ServiceReadValue(const registry::RootedPath& path, const std::u16string& name,
                         const std::string& key_text, const std::string& name_text,
                         registry::RegFileValue* value);

// Whether a reg command on the key `path` runs through the service: when the command runs over
// the bus, except on a key of HKEY_CURRENT_USER when the service was not asked for with --bus but
// chosen because the machine store is another user's. The caller's own store is the caller's to
// open, and the service does not reach it.
bool ThroughService(const Invocation& invocation, const registry::RootedPath& path);

// Applies `file` as ApplyRegFile does; `what` words a failure of the store.
Outcome ServiceApply(const registry::RegFile& file, const std::string& what);

Outcome ServiceDeleteValue(const registry::RootedPath& path, const std::u16string& name,
                           const std::string& key_text, const std::string& name_text);
Outcome ServiceDeleteTree(const registry::RootedPath& path, const std::string& key_text);

// The branch written by the service into `file` (a name of this program's, made absolute from
// its folder), as the caller.
Outcome ServiceExport(const registry::RootedPath& path, const std::string& key_text,
                      const std::string& file, registry::RegFileEncoding encoding);
// `file` read by the service as the caller, and applied.
Outcome ServiceImport(const std::string& file);

}  // namespace ctxmgr::cli
