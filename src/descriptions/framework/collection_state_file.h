// The collection's side of the state file, shared by both collections: the collection owns the
// section composed from the section prefix, the text of its name resource and its index, and
// writes there its current name ("Name") and how many elements it wrote ("Count"). Each element
// saves itself below that section under the next free index; an element that fails is skipped and
// the next one takes its index. Loading reads "Name" and "Count" from the section, or from the one
// its "SameAs" names, and the elements below the section read.
//
// The collection base (collection_base.h) calls these around its steps and its list of entries.
#pragma once

#include <span>
#include <string>

#include "platform/base/hresult.h"
#include "platform/base/types.h"
#include "platform/object/variant.h"

namespace ctxmgr {

// "Name", "Count" = 0, each entry's IniSave, the final "Count", in one profile batch. S_OK; the
// failure of the last entry when the last one failed (the others' are passed over); the failure
// to reach an entry's IQXKVOPropStorage, which ends the loop; E_FAIL when a key cannot be written
// or the file cannot be written at the end; E_INVALIDARG for a file name the INI layer refuses.
HRESULT SaveCollectionSection(BSTR name, LONG name_resource_id, BSTR file_name, BSTR section_prefix,
                              LONG index, std::span<const object::UniqueVariant> entries);

// What a collection's IniLoad reads before its elements.
struct CollectionSectionRead {
  std::u16string element_prefix;  // the section read ("SameAs" followed): the elements' prefix
  std::u16string name;            // "Name", or the current name when the key is missing
  LONG count = 0;                 // "Count", 0 when missing
};

// Reads the collection's "Name" and "Count". Call it inside the profile batch of the whole load.
// E_INVALIDARG for a file name the INI layer refuses; E_OUTOFMEMORY.
HRESULT ReadCollectionSection(BSTR current_name, LONG name_resource_id, BSTR file_name,
                              BSTR section_prefix, LONG index, CollectionSectionRead& read);

}  // namespace ctxmgr
