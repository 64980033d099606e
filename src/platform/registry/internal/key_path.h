// Splitting a caller's subkey path ("Software\Mfg\Photoweave") into key names, with the checks
// the platform makes: a backslash only separates names, a name holds at most kMaxKeyNameChars
// units. The path is caller input; anything malformed is refused before the store is touched.
#pragma once

#include <string_view>
#include <vector>

#include "platform/registry/registry.h"

namespace ctxmgr::registry {

// Null or empty path → no names (the key itself). One or two trailing backslashes are accepted and
// ignored, as the platform accepts them. A leading backslash or an empty name between two
// backslashes → ERROR_BAD_PATHNAME; a name longer than kMaxKeyNameChars → ERROR_INVALID_PARAMETER.
[[nodiscard]] LSTATUS SplitKeyPath(std::u16string_view path,
                                   std::vector<std::u16string_view>& names);

}  // namespace ctxmgr::registry
