// ExpandString on arbitrary text and arbitrary strings, through a chain of three string
// collections (which may loop back), on a temporary home and store: no crash, no hang, no read
// past a buffer, and never an output longer than the documented maximum.
//
// Input: lines. The first is the source text; each further line "L name=value" adds a static
// string to level L (0 instance, 1 product class, 2 manufacturer; other digits wrap); a line
// "loop" makes the manufacturer's parent the instance. Place-holder names that begin with a digit
// are folder numbers, and some of those are machine folders that expansion would create; so the
// fuzzer turns every digit of the input into a letter (no text can then put a digit right after
// a dollar sign) and a run never creates directories outside its temporary home. The folder
// number reader gets the raw input on its own.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_expect.h"
#include "fuzz_temporary_home.h"
#include "platform/object/bstr.h"
#include "platform/object/com_object.h"
#include "platform/object/com_ptr.h"
#include "platform/text/utf.h"
#include "strings/ctx_strings.h"
#include "strings/expand_chain.h"
#include "strings/internal/built_in_names.h"

namespace {

using namespace ctxmgr;
using fuzzing::Expect;

std::u16string WithoutDigits(std::u16string text) {
  for (char16_t& c : text) {
    if (c >= u'0' && c <= u'9') c = static_cast<char16_t>(u'a' + (c - u'0'));
  }
  return text;
}

ComPtr<DIQXKVOCtxStrings> NewCollection() {
  ComPtr<DIQXKVOCtxStrings> collection;
  Expect(
      SUCCEEDED(object::CreateInstance<CQXKVOCtxStrings>(
          nullptr, DIQXKVOCtxStrings::kIid, reinterpret_cast<void**>(collection.GetAddressOf()))),
      "a collection is made");
  return collection;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  // The home path goes into expanded texts; its letters and digits never follow a dollar sign.
  fuzzing::UseTemporaryHomeAndStore("fuzz-expand");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::u16string raw =
      text::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::uint32_t folder = FolderNumberOfName(raw);
  Expect(folder <= 0xFFFF, "folder numbers fit 16 bits");
  const std::u16string input = WithoutDigits(raw);

  ComPtr<DIQXKVOCtxStrings> levels[3] = {NewCollection(), NewCollection(), NewCollection()};
  levels[0]->put_Parent(levels[1].Get());
  levels[1]->put_Parent(levels[2].Get());

  std::u16string_view rest = input;
  const std::size_t end = rest.find(u'\n');
  const std::u16string source(rest.substr(0, end));
  rest = end == std::u16string_view::npos ? std::u16string_view() : rest.substr(end + 1);
  while (!rest.empty()) {
    const std::size_t next = rest.find(u'\n');
    const std::u16string_view line = rest.substr(0, next);
    rest = next == std::u16string_view::npos ? std::u16string_view() : rest.substr(next + 1);
    if (line == u"loop") {
      levels[2]->put_Parent(levels[0].Get());
      continue;
    }
    const std::size_t equals = line.find(u'=');
    if (line.size() < 2 || equals == std::u16string_view::npos || equals < 2) continue;
    DIQXKVOCtxStrings* level = levels[static_cast<std::size_t>(line[0]) % 3].Get();
    const auto name = object::UniqueBstr::From(line.substr(2, equals - 2));
    const auto value = object::UniqueBstr::From(line.substr(equals + 1));
    level->Add(name.get(), 0, 0, 0, nullptr, nullptr, value.get(), TRUE, nullptr);
  }

  const auto source_text = object::UniqueBstr::From(source);
  object::UniqueBstr target;
  const HRESULT hr = levels[0]->ExpandString(source_text.get(), target.put());
  Expect(hr == S_OK || hr == S_FALSE || hr == E_OUTOFMEMORY, "result code");
  Expect(hr != E_OUTOFMEMORY || target.is_null(), "no text with E_OUTOFMEMORY");
  Expect(target.size() <= kMaxExpandedLength, "output within the maximum");
  Expect(hr == E_OUTOFMEMORY || !target.is_null(), "a text on success");

  // Counted references of a loop keep the collections alive; undo it.
  levels[2]->put_Parent(nullptr);
  return 0;
}
