// The stored text of a context string on arbitrary registry data, on a temporary home and store:
// the data is stored under HKCU and read back by a registry-backed string, in the wide or the
// 8-bit form, so that links it names are followed (and their defaults written) too. No crash, no
// read past a buffer; a value read is never longer than a stored text; and a value that the
// writer accepts reads back as written.
//
// Input: one byte choosing the value type and the registry form, then the value's data.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/registry_access.h"
#include "fuzz_expect.h"
#include "fuzz_temporary_home.h"
#include "platform/object/bstr.h"
#include "platform/object/com_object.h"
#include "platform/object/com_ptr.h"
#include "platform/registry/registry.h"
#include "platform/registry/unique_key.h"
#include "platform/text/utf.h"
#include "strings/ctx_string.h"
#include "strings/internal/stored_text.h"

namespace {

using namespace ctxmgr;
using fuzzing::Expect;

constexpr LONG kHkcu = static_cast<LONG>(kRootValueCurrentUser);
constexpr DWORD kTypes[] = {REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_DWORD, REG_MULTI_SZ, REG_NONE};

DWORD AnsiPlatform() { return 4; }  // version 4.0 asks for the 8-bit forms

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  fuzzing::UseTemporaryHomeAndStore("fuzz-stored");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const DWORD type = kTypes[data[0] % std::size(kTypes)];
  foundation::SetPlatformVersionSource((data[0] & 0x80) != 0 ? AnsiPlatform : nullptr);
  const std::uint8_t* bytes = data + 1;
  const std::size_t count = size - 1;

  // The parser alone, on the data taken as wide text.
  std::u16string wide(count / 2, u'\0');
  if (!wide.empty()) std::memcpy(wide.data(), bytes, wide.size() * 2);
  for (bool follow_links : {true, false}) {
    const StoredText parsed = ParseStoredText(wide, follow_links);
    Expect(parsed.value.size() <= wide.size(), "a value is part of its text");
    Expect(follow_links || parsed.form != StoredTextForm::kLink, "no link beyond the depth");
  }
  if (const auto written = ComposeWrittenForm(3, 1, wide)) {
    const StoredText back = ParseStoredText(text::Utf8ToUtf16(*written), true);
    Expect(back.form == StoredTextForm::kWritten && back.id == 3 && back.is_dynamic == 1,
           "a written form reads as one");
    Expect(back.value == text::Utf8ToUtf16(text::Utf16ToUtf8(wide)), "its value whole");
  }

  // A REG_SZ write looks at the unit right after the counted text, as the platform's does, so
  // the data is given the NUL that a caller's string has behind it.
  std::vector<std::uint8_t> padded(bytes, bytes + count);
  padded.resize(count + sizeof(char16_t), 0);
  registry::UniqueKey key;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Fuzz", 0, nullptr, 0, KEY_WRITE, nullptr, key.put(),
                      nullptr) != ERROR_SUCCESS ||
      RegSetValueExW(key.get(), u"N", 0, type, padded.data(), static_cast<DWORD>(count)) !=
          ERROR_SUCCESS) {
    foundation::SetPlatformVersionSource(nullptr);
    return 0;
  }

  ComPtr<DIQXKVOCtxString> string;
  Expect(SUCCEEDED(object::CreateInstance<CQXKVOCtxString>(
             nullptr, DIQXKVOCtxString::kIid, reinterpret_cast<void**>(string.GetAddressOf()))),
         "a string is made");
  string->put_RegRoot(kHkcu);
  string->put_RegPath(object::UniqueBstr::From(u"Fuzz").get());
  string->put_RegKeyName(object::UniqueBstr::From(u"N").get());
  string->put_IsDynamic(1);
  for (int read = 0; read < 2; ++read) {
    object::UniqueBstr value;
    const HRESULT hr = string->get_Value(value.put());
    Expect(hr == S_OK || hr == E_FAIL, "read result");
    Expect(value.size() <= kMaxStoredTextLength, "a value within a stored text");
  }

  // A value the writer accepts reads back as written, through a fresh string.
  ComPtr<DIQXKVOCtxString> writer;
  Expect(SUCCEEDED(object::CreateInstance<CQXKVOCtxString>(
             nullptr, DIQXKVOCtxString::kIid, reinterpret_cast<void**>(writer.GetAddressOf()))),
         "a string is made");
  writer->put_RegRoot(kHkcu);
  writer->put_RegPath(object::UniqueBstr::From(u"Fuzz").get());
  writer->put_RegKeyName(object::UniqueBstr::From(u"W").get());
  writer->put_ID(3);
  writer->put_IsDynamic(1);
  object::UniqueBstr proposed(SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size())));
  const HRESULT put = writer->put_Value(proposed.get());
  Expect(put == S_OK || put == E_INVALIDARG, "write result");
  if (put == S_OK) {
    ComPtr<DIQXKVOCtxString> reader;
    Expect(SUCCEEDED(object::CreateInstance<CQXKVOCtxString>(
               nullptr, DIQXKVOCtxString::kIid, reinterpret_cast<void**>(reader.GetAddressOf()))),
           "a string is made");
    reader->put_RegRoot(kHkcu);
    reader->put_RegPath(object::UniqueBstr::From(u"Fuzz").get());
    reader->put_RegKeyName(object::UniqueBstr::From(u"W").get());
    object::UniqueBstr back;
    Expect(reader->get_Value(back.put()) == S_OK, "a written value reads");
    const std::u16string expected = text::Utf8ToUtf16(text::Utf16ToUtf8(wide));
    Expect(back.view() == expected, "a written value reads back as written");
  }
  foundation::SetPlatformVersionSource(nullptr);
  return 0;
}
