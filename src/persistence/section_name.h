// Section names of objects in INI files: an object's section is its parent's section, a dot and
// its own name, optionally followed by a colon and an index ("P.ContextManager",
// ".ContextManager.ContextDescriptions.ContextDescription:3"). The prefix "^" stands for the top
// without the leading dot. A section may name another to be read instead ("SameAs").
#pragma once

#include <string>
#include <string_view>

#include "platform/base/types.h"

namespace ctxmgr::persistence {

// Empty prefix: "." + own; "^": own alone; anything else: prefix + "." + own. 8-bit (UTF-8).
std::string ComposeSectionName(std::u16string_view section_prefix,
                               std::u16string_view own_section_name);

// `section_name` + ":" + the index in decimal; a negative index leaves the name as it is.
std::string AppendSectionIndex(std::string section_name, LONG index);

// The section to read for `section_name`: the value of its "SameAs" key when that is not empty,
// else the section itself. Followed one step only. The name is taken whole (not cut to the
// platform's 128-byte buffer), so a long name never turns into another section's name.
std::string ResolveSameAs(std::string_view section_name, std::string_view file_name);

}  // namespace ctxmgr::persistence
