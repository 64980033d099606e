// Collections and strings for the tests of this folder, made the way the system makes them.
#pragma once

#include <string>
#include <string_view>

#include "platform/object/bstr.h"
#include "platform/object/com_ptr.h"
#include "resources/ctxmgr_interfaces.h"
#include "strings/registry_fixture.h"

namespace ctxmgr {

ComPtr<DIQXKVOCtxStrings> NewCollection();
ComPtr<DIQXKVOCtxString> NewString();

// A null BSTR for std::nullopt-like absence is spelled `kAbsent`.
inline constexpr const char16_t* kAbsent = nullptr;

// A BSTR copy of `text`, or null for kAbsent, alive until the end of the full expression.
object::UniqueBstr Bstr(const char16_t* text);
object::UniqueBstr Bstr(std::u16string_view text);

// Adds a static string (no registry location) holding `value`.
ComPtr<DIQXKVOCtxString> AddStatic(DIQXKVOCtxStrings* collection, std::u16string_view name, LONG id,
                                   std::u16string_view value);

std::u16string ValueOf(DIQXKVOCtxString* string);
std::u16string NameOf(DIQXKVOCtxString* string);
LONG IdOf(DIQXKVOCtxString* string);
LONG CountOf(DIQXKVOCtxStrings* collection);
// Item number `index` (from 1) as a string.
ComPtr<DIQXKVOCtxString> ItemOf(DIQXKVOCtxStrings* collection, LONG index);

struct Expanded {
  HRESULT hr;
  std::u16string text;
  bool is_null;
};
Expanded Expand(DIQXKVOCtxStrings* collection, const char16_t* source);

}  // namespace ctxmgr
