/*
 * Writes an object as an INI section of its own, one key per field, and reads it back. Saving and
 * loading both compose the section name, open a profile batch, walk the field table in order, and
 * then run the optional child step inside the same batch, passing it the composed section. The
 * field text produced here also serves the line form, so both forms code numbers and strings
 * alike.
 */
#include "persistence/ini_section_form.h"

#include <new>
#include <optional>

#include "persistence/ini_text_helpers.h"
#include "persistence/ini_value.h"
#include "persistence/number_list.h"
#include "persistence/section_name.h"
#include "platform/profile/profile.h"
#include "platform/profile/profile_batch.h"
#include "platform/text/utf.h"
#include "resources/string_table.h"

namespace ctxmgr::persistence {
namespace {

// The index goes on after prefix and own name are joined, so objects that share both still get
// separate sections.
std::string ObjectSection(std::u16string_view section_prefix, std::u16string_view own_name,
                          LONG index) {
  return AppendSectionIndex(ComposeSectionName(section_prefix, own_name), index);
}

// The key name of a field; nothing for an ID without a text, which no table of the system has.
std::optional<std::string_view> KeyOf(const IniFieldDesc& field) {
  return resources::FindStringUtf8(static_cast<UINT>(field.string_id));
}

}  // namespace

std::string IniFieldText(const IniFieldDesc& field, const void* object) {
  // The engines only read through the place of a field when saving.
  void* place = const_cast<void*>(object);
  if (field.kind == kIniFieldNumbers) return FormatNumberList(NumbersOf(field, place), field.count);
  // A raw line break would end the value in the file, so breaks are coded before the text is
  // written.
  return EncodeLineBreaks(text::Utf16ToUtf8(*StringOf(field, place)));
}

HRESULT SaveIniSection(const void* object, std::span<const IniFieldDesc> table,
                       std::u16string_view own_section_name, std::u16string_view section_prefix,
                       LONG index, std::u16string_view file_name, const IniChildStep& child_step) {
  std::string file;
  if (const HRESULT hr = IniFileNameFromWide(file_name, file); FAILED(hr)) return hr;
  try {
    const std::string section = ObjectSection(section_prefix, own_section_name, index);
    profile::ProfileBatch batch;
    HRESULT hr = S_OK;
    for (const IniFieldDesc& field : table) {
      const auto key = KeyOf(field);
      const std::string text = IniFieldText(field, object);
      if (!key || !WritePrivateProfileStringA(section.c_str(), std::string(*key).c_str(),
                                              text.c_str(), file.c_str())) {
        hr = E_FAIL;
        break;
      }
    }
    // Children are saved only when every field of the object was written.
    if (SUCCEEDED(hr) && child_step) hr = child_step(index, section, file_name);
    // Flushed by hand because the result counts towards the return value. This runs after a failed
    // field or child step too, and an earlier failure code is kept over E_FAIL.
    if (batch.Flush() != 0 && SUCCEEDED(hr)) hr = E_FAIL;
    return hr;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT LoadIniSection(void* object, std::span<const IniFieldDesc> table,
                       std::u16string_view own_section_name, std::u16string_view section_prefix,
                       LONG index, std::u16string_view file_name, const IniChildStep& child_step) {
  std::string file;
  if (const HRESULT hr = IniFileNameFromWide(file_name, file); FAILED(hr)) return hr;
  try {
    const std::string section = ObjectSection(section_prefix, own_section_name, index);
    profile::ProfileBatch batch;
    // Two names from here on: the fields come from `read_section`, the child step gets `section`.
    // If T says "SameAs=S", the fields are read from S and the children below T.
    const std::string read_section = ResolveSameAs(section, file);
    for (const IniFieldDesc& field : table) {
      const auto key = KeyOf(field);
      std::string text;
      // A missing key turns into empty text and still goes through the steps below, so the field
      // is reset rather than left at its old value as in a short line of the line form.
      if (key) text = profile::ReadProfileString(read_section, *key, file).value_or(std::string());
      if (field.kind == kIniFieldNumbers) {
        int count = field.count;
        // The returned position is not needed, since each field has a key to itself.
        ParseNumberList(text, NumbersOf(field, object), count);
        continue;
      }
      std::u16string& member = *StringOf(field, object);
      member.clear();
      DecodeLineBreaks(text);
      // A failure ends the load before the child step, with the fields read so far already
      // changed.
      if (const HRESULT hr = ResolveIniValue(text, member, file); FAILED(hr)) return hr;
    }
    return child_step ? child_step(index, section, file_name) : S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace ctxmgr::persistence
