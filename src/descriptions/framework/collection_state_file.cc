/*
 * Writes and reads a collection's own section of the state file and drives the saving of its
 * elements. Both directions build the section name the same way, from prefix, resource text and
 * index. Saving opens one profile batch, writes the section, hands every reachable entry that name
 * as its prefix and writes the count reached. Reading only fills the result struct; creating the
 * elements is left to the caller, which passes the returned prefix on to them.
 */
#include "descriptions/framework/collection_state_file.h"

#include <new>
#include <optional>
#include <string_view>

#include "persistence/ini_text_helpers.h"
#include "persistence/section_name.h"
#include "persistence/state_file_progress.h"
#include "platform/object/bstr.h"
#include "platform/object/com_ptr.h"
#include "platform/profile/profile.h"
#include "platform/profile/profile_batch.h"
#include "platform/text/utf.h"
#include "resources/ctxmgr_interfaces.h"
#include "resources/string_table.h"

namespace ctxmgr {
namespace {

// The collection's section: its own section name is the text of its name resource, never its
// current name.
std::string CollectionSection(LONG name_resource_id, BSTR section_prefix, LONG index) {
  // A missing string resource gives an empty own name here, not a failure.
  const std::u16string_view own =
      resources::FindString(static_cast<UINT>(name_resource_id)).value_or(std::u16string_view());
  return persistence::AppendSectionIndex(
      persistence::ComposeSectionName(object::BstrView(section_prefix), own), index);
}

bool WriteKey(const std::string& section, const char* key, const std::string& value,
              const std::string& file) {
  return WritePrivateProfileStringA(section.c_str(), key, value.c_str(), file.c_str()) != FALSE;
}

// Reads punkVal for both variant types, since IDispatch derives from IUnknown and the two pointers
// share the union. An empty, null or other variant gives E_NOINTERFACE.
HRESULT StorageOfEntry(const object::UniqueVariant& entry, ComPtr<IQXKVOPropStorage>* storage) {
  const VARIANT* v = entry.get();
  if ((v->vt != VT_DISPATCH && v->vt != VT_UNKNOWN) || v->punkVal == nullptr) {
    return E_NOINTERFACE;
  }
  return v->punkVal->QueryInterface(IQXKVOPropStorage::kIid,
                                    reinterpret_cast<void**>(storage->GetAddressOf()));
}

}  // namespace

HRESULT SaveCollectionSection(BSTR name, LONG name_resource_id, BSTR file_name, BSTR section_prefix,
                              LONG index, std::span<const object::UniqueVariant> entries) {
  std::string file;
  if (const HRESULT hr = persistence::IniFileNameFromWide(object::BstrView(file_name), file);
      FAILED(hr)) {
    return hr;
  }
  try {
    const std::string section = CollectionSection(name_resource_id, section_prefix, index);
    const object::UniqueBstr element_prefix = object::UniqueBstr::From(text::Utf8ToUtf16(section));
    // A failed BSTR allocation shows as null and does not throw, so the catch below would miss it.
    if (element_prefix.get() == nullptr) return E_OUTOFMEMORY;
    profile::ProfileBatch batch;
    // A name is coded as a section-form string is, so that a line break in it cannot fail the
    // write or split the line.
    const std::string name_text =
        persistence::EncodeLineBreaks(text::Utf16ToUtf8(object::BstrView(name)));
    if (!WriteKey(section, "Name", name_text, file) || !WriteKey(section, "Count", "0", file)) {
      batch.Flush();
      return E_FAIL;
    }
    LONG written = 0;
    HRESULT result = S_OK;
    const persistence::CollectionProgress progress(entries.size());
    std::uint64_t done = 0;
    for (const object::UniqueVariant& entry : entries) {
      progress.Done(done++);
      ComPtr<IQXKVOPropStorage> storage;
      // An entry without the storage interface ends the loop, but the count of the elements
      // already written is still stored below.
      if (const HRESULT hr = StorageOfEntry(entry, &storage); FAILED(hr)) {
        result = hr;
        break;
      }
      // Example: of three entries the second fails. The first saves at 0, the second is tried at
      // 1, the third saves at 1, Count becomes 2 and the result is S_OK.
      const HRESULT hr = storage->IniSave(file_name, element_prefix.get(), written);
      if (FAILED(hr)) {
        // The element wrote nothing (a stale description) or failed: the next one takes its
        // index, and only the last element's failure reaches the caller.
        result = hr;
        continue;
      }
      // S_FALSE counts as success and clears an earlier failure, but uses up no index.
      if (hr != S_FALSE) ++written;
      result = S_OK;
    }
    progress.Done(done);
    const bool counted = WriteKey(section, "Count", std::to_string(written), file);
    const DWORD flushed = batch.Flush();
    // An element's own failure takes precedence over the general E_FAIL.
    if ((!counted || flushed != 0) && SUCCEEDED(result)) result = E_FAIL;
    return result;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT ReadCollectionSection(BSTR current_name, LONG name_resource_id, BSTR file_name,
                              BSTR section_prefix, LONG index, CollectionSectionRead& read) {
  std::string file;
  if (const HRESULT hr = persistence::IniFileNameFromWide(object::BstrView(file_name), file);
      FAILED(hr)) {
    return hr;
  }
  try {
    const std::string section = CollectionSection(name_resource_id, section_prefix, index);
    // Only reading follows "SameAs". The elements' prefix comes from the resolved section, so
    // name, count and elements share one source.
    const std::string read_section = persistence::ResolveSameAs(section, file);
    read.element_prefix = text::Utf8ToUtf16(read_section);
    if (std::optional<std::string> name = profile::ReadProfileString(read_section, "Name", file)) {
      persistence::DecodeLineBreaks(*name);
      read.name = text::Utf8ToUtf16(*name);
    } else {
      read.name = object::BstrView(current_name);
    }
    // The call returns an unsigned number; 0xFFFFFFFF becomes -1 here, and the loader's loop then
    // runs zero times.
    read.count =
        static_cast<LONG>(GetPrivateProfileIntA(read_section.c_str(), "Count", 0, file.c_str()));
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace ctxmgr
