/*
 * Writes an object as one comma-separated INI value and reads it back, with the field table's
 * order deciding which item belongs to which field. Saving joins the field texts and writes them
 * under the index as key. Loading follows "SameAs", fetches the whole value, and moves one
 * position along it, leaving numbers to the number-list parser and cutting strings at the next
 * comma.
 */
#include "persistence/ini_line_form.h"

#include <new>
#include <optional>
#include <string>

#include "persistence/ini_section_form.h"
#include "persistence/ini_text_helpers.h"
#include "persistence/ini_value.h"
#include "persistence/number_list.h"
#include "persistence/section_name.h"
#include "platform/profile/profile.h"
#include "platform/profile/profile_batch.h"
#include "platform/text/utf.h"

namespace ctxmgr::persistence {

HRESULT SaveIniLine(const void* object, std::span<const IniFieldDesc> table,
                    std::u16string_view section_prefix, LONG index, std::u16string_view file_name) {
  std::string file;
  if (const HRESULT hr = IniFileNameFromWide(file_name, file); FAILED(hr)) return hr;
  try {
    std::string line;
    for (std::size_t i = 0; i < table.size(); ++i) {
      if (i > 0) line += ',';
      line += IniFieldText(table[i], object);
    }
    const std::string section = text::Utf16ToUtf8(section_prefix);
    const std::string key = std::to_string(index);
    return WritePrivateProfileStringA(section.c_str(), key.c_str(), line.c_str(), file.c_str())
               ? S_OK
               : E_FAIL;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT LoadIniLine(void* object, std::span<const IniFieldDesc> table,
                    std::u16string_view section_prefix, LONG index, std::u16string_view file_name) {
  std::string file;
  if (const HRESULT hr = IniFileNameFromWide(file_name, file); FAILED(hr)) return hr;
  try {
    profile::ProfileBatch batch;
    const std::string section = ResolveSameAs(text::Utf16ToUtf8(section_prefix), file);
    const std::optional<std::string> read =
        profile::ReadProfileString(section, std::to_string(index), file);
    if (!read || read->empty()) return E_FAIL;
    const std::string_view line = *read;
    // At the very end (after a trailing comma) the next field still reads as empty.
    std::size_t position = 0;
    bool walking = true;
    for (const IniFieldDesc& field : table) {
      // The position may equal the size but not pass it: substr throws beyond the end, and the
      // handler below catches bad_alloc alone.
      if (!walking || position > line.size()) break;
      const std::string_view rest = line.substr(position);
      if (field.kind == kIniFieldNumbers) {
        int count = field.count;
        const auto next = ParseNumberList(rest, NumbersOf(field, object), count);
        walking = next.has_value();
        // The parser's result counts from the start of `rest`, so it is added to the position;
        // without a result the walk stops here.
        position += next.value_or(0);
        continue;
      }
      std::u16string& member = *StringOf(field, object);
      member.clear();
      std::string item;
      // Quotes do not protect a comma: "v,w" in quotes is split in the middle.
      if (const auto comma = rest.find(','); comma != std::string_view::npos) {
        item = rest.substr(0, comma);
        position += comma + 1;
      } else {
        item = rest;
        CutIniComment(item, ';');
        // No comma is left, so the line is used up and the later fields keep their values.
        walking = false;
      }
      DecodeLineBreaks(item);
      // A failure here returns with the earlier fields already overwritten.
      if (const HRESULT hr = ResolveIniValue(item, member, file); FAILED(hr)) return hr;
    }
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace ctxmgr::persistence
