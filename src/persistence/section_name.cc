#include "persistence/section_name.h"

#include "platform/profile/profile.h"
#include "platform/text/utf.h"

namespace ctxmgr::persistence {

std::string ComposeSectionName(std::u16string_view section_prefix,
                               std::u16string_view own_section_name) {
  std::u16string name;
  if (section_prefix.empty()) {
    name = u".";
  } else if (section_prefix != u"^") {
    name.append(section_prefix).append(u".");
  }
  name.append(own_section_name);
  return text::Utf16ToUtf8(name);
}

std::string AppendSectionIndex(std::string section_name, LONG index) {
  if (index >= 0) section_name.append(":").append(std::to_string(index));
  return section_name;
}

std::string ResolveSameAs(std::string_view section_name, std::string_view file_name) {
  std::optional<std::string> same_as =
      profile::ReadProfileString(section_name, "SameAs", file_name);
  if (same_as && !same_as->empty()) return std::move(*same_as);
  return std::string(section_name);
}

}  // namespace ctxmgr::persistence
