/*
 * Keeps the module's texts in one constant table and answers lookups by ID in UTF-16 or UTF-8. The
 * Find functions return views of the table, and the LoadString functions build on them to copy a
 * text into a caller's buffer. Nothing here changes after compilation, so calls need no order and
 * no lock.
 */
#include "resources/string_table.h"

#include <algorithm>

#include "platform/text/utf.h"

namespace ctxmgr::resources {
namespace {

struct Entry {
  UINT id;
  std::string_view utf8;
  std::u16string_view wide;
};

// Both forms of every text are compiled in, so a lookup never converts or allocates.
#define CTXMGR_STRING(id, text) \
  { id, text, u"" text }
// The wide form comes from joining a u-prefixed literal to the text, so each text has to be a
// string literal.
constexpr Entry kStrings[] = {
    CTXMGR_STRING(kIdsContextManager, "ContextManager"),
    CTXMGR_STRING(kIdsName, "Name"),
    CTXMGR_STRING(kIdsPCFriendlyName, "PCFriendlyName"),
    CTXMGR_STRING(kIdsContextDescriptions, "ContextDescriptions"),
    CTXMGR_STRING(kIdsContextDescription, "ContextDescription"),
    CTXMGR_STRING(kIdsContextStrings, "ContextStrings"),
    CTXMGR_STRING(kIdsContextString, "ContextString"),
    CTXMGR_STRING(kIdsContextID, "ContextID"),
    CTXMGR_STRING(kIdsDataFileName, "DataFileName"),
    CTXMGR_STRING(kIdsOSDeviceString, "OSDeviceString"),
    CTXMGR_STRING(kIdsID, "ID"),
    CTXMGR_STRING(kIdsRegRoot, "RegRoot"),
    CTXMGR_STRING(kIdsIsDynamic, "IsDynamic"),
    CTXMGR_STRING(kIdsRegPath, "RegPath"),
    CTXMGR_STRING(kIdsRegKeyName, "RegKeyName"),
    CTXMGR_STRING(kIdsValue, "Value"),
    CTXMGR_STRING(kIdsGroupName, "qxdevmgmt"),
    CTXMGR_STRING(kIdsServiceName, "qxctxsvc"),
};
#undef CTXMGR_STRING

// A linear search in which the first match wins: a second entry with the same ID would never be
// found.
const Entry* Find(UINT id) {
  const auto it = std::find_if(std::begin(kStrings), std::end(kStrings),
                               [id](const Entry& entry) { return entry.id == id; });
  return it == std::end(kStrings) ? nullptr : &*it;
}

}  // namespace

std::optional<std::u16string_view> FindString(UINT id) {
  const Entry* entry = Find(id);
  if (entry == nullptr) return std::nullopt;
  return entry->wide;
}

std::optional<std::string_view> FindStringUtf8(UINT id) {
  const Entry* entry = Find(id);
  if (entry == nullptr) return std::nullopt;
  return entry->utf8;
}

}  // namespace ctxmgr::resources

namespace ctxmgr {

// The capacity is checked before 1 is subtracted, since 0 would wrap to a huge unsigned length.
// With capacity 14, "ContextManager" (14 units) is cut to 13 units plus the NUL, and 13 is
// returned. When 0 is returned for a missing text, the buffer is left as it was.
int LoadStringW(UINT id, WCHAR* buffer, int capacity) {
  const auto text = resources::FindString(id);
  if (!text || buffer == nullptr || capacity <= 0) return 0;
  const std::size_t count = text::Utf16CutLength(*text, static_cast<std::size_t>(capacity) - 1);
  std::copy_n(text->data(), count, buffer);
  buffer[count] = u'\0';
  return static_cast<int>(count);
}

// Capacity and result count bytes. The cut may fall short of capacity - 1 where a longer sequence
// would not fit whole.
int LoadStringA(UINT id, char* buffer, int capacity) {
  const auto text = resources::FindStringUtf8(id);
  if (!text || buffer == nullptr || capacity <= 0) return 0;
  const std::size_t count = text::Utf8CutLength(*text, static_cast<std::size_t>(capacity) - 1);
  std::copy_n(text->data(), count, buffer);
  buffer[count] = '\0';
  return static_cast<int>(count);
}

}  // namespace ctxmgr
