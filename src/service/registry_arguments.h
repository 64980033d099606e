// The arguments of the service's registry interface (registry_object.h), checked as outside
// input, and its .reg text in both directions. Each refusal is E_INVALIDARG with an error record
// that names the parameter; nothing has been read or written by then.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/hresult.h"
#include "platform/object/bstr.h"
#include "platform/registry/reg_file_model.h"

namespace ctxmgr::service {

struct RegistryKey {
  std::u16string root;  // the root's long name
  std::uint32_t root_value = 0;
  std::u16string sub_key;  // names joined by single backslashes, possibly empty
};

// A predefined root's number and a key path below it (one trailing backslash dropped), under the
// rules of the rooted paths of .reg files: no empty name, no name too long, not too deep.
[[nodiscard]] HRESULT RegistryKeyArgument(LONG root_value, BSTR sub_key, RegistryKey* key);
// A value name ("" or null: the default value) of at most kMaxValueNameChars, without NUL.
[[nodiscard]] HRESULT ValueNameArgument(BSTR name, std::u16string* value_name);
// .reg text, checked whole ("bstrRegText line N: ..." when malformed).
[[nodiscard]] HRESULT RegTextArgument(BSTR text, registry::RegFile* file);

// A model in .reg text (UTF-8 form) for a caller. A text larger than one bus string carries is
// ERROR_MORE_DATA with a record that says how to have it whole; a name the format cannot hold
// is E_INVALIDARG.
[[nodiscard]] HRESULT RegTextOut(const registry::RegFile& file, BSTR* text);

// E_ACCESSDENIED (CheckRegistryRoot) when a key of `file` lies under a root the service does not
// reach for its caller.
[[nodiscard]] HRESULT CheckRegFileRoots(const registry::RegFile& file);

}  // namespace ctxmgr::service
