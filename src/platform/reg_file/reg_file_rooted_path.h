// Key paths that begin with a root name, as .reg files and the command line write them:
// "HKEY_LOCAL_MACHINE\Software\Mfg" or "HKLM\Software\Mfg". The root may be written long or
// short, in any case; the rest must be key names joined by single backslashes. One trailing
// backslash is dropped; an empty name (a doubled or leading backslash), a name longer than the
// platform allows and a path of more than kMaxKeyDepth names are refused.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace ctxmgr::registry {

struct RootedPath {
  std::u16string root;           // the long name: HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, ...
  std::uint32_t root_value = 0;  // kRootValueClassesRoot ...
  std::u16string sub_key;        // possibly empty
};

// The parts of `path`, or E_INVALIDARG with a short English reason when it is not a valid rooted
// path.
Result<RootedPath> ParseRootedPath(std::u16string_view path);

// The long name of a predefined root number, empty for any other number.
std::u16string_view RootLongName(std::uint32_t root_value);

}  // namespace ctxmgr::registry
