// Feeds arbitrary roots, key paths, levels, value names and .reg text through the service's
// registry interface on a temporary store: every answer is one the interface documents, a caller
// of no rights changes nothing, and what a write made reads back as .reg text that parses.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_expect.h"
#include "fuzz_fields.h"
#include "fuzz_temporary_home.h"
#include "platform/files/caller_identity.h"
#include "platform/object/bstr.h"
#include "platform/object/com_object.h"
#include "platform/object/com_ptr.h"
#include "platform/reg_file/reg_file_parser.h"
#include "platform/registry/registry.h"
#include "platform/text/utf.h"
#include "service/registry_object.h"

namespace {

using namespace ctxmgr;
using fuzzing::Expect;
using object::UniqueBstr;

bool Documented(HRESULT hr) {
  if (hr == S_OK || hr == E_INVALIDARG || hr == E_ACCESSDENIED || hr == E_OUTOFMEMORY) return true;
  if (HRESULT_FACILITY(hr) != FACILITY_WIN32) return false;
  switch (static_cast<LSTATUS>(HRESULT_CODE(hr))) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_PARAMETER:
    case ERROR_BAD_PATHNAME:
    case ERROR_MORE_DATA:
    case ERROR_KEY_DELETED:
      return true;
    default:
      return false;
  }
}

// The machine's keys the fuzzer may touch, as .reg text.
std::string Fuzzed(IQXKVORegistry* registry) {
  UniqueBstr text;
  const HRESULT hr = registry->ReadBranch(static_cast<LONG>(kRootValueLocalMachine),
                                          UniqueBstr::From(u"Software").get(), -1, text.put());
  return SUCCEEDED(hr) ? text::Utf16ToUtf8(text.view()) : std::string();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::UseTemporaryHomeAndStore("fuzz-registry-interface");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::FieldReader reader{data, size};
  const std::string control = reader.Next();
  const std::string sub_key = reader.Next();
  const std::string name = reader.Next();
  std::string reg_text = reader.Next();
  // Most roots the fuzzer tries are the predefined ones, under the keys the text writes to.
  LONG root = static_cast<LONG>(kRootValueLocalMachine);
  if (control.size() >= 4) std::memcpy(&root, control.data(), sizeof root);
  const LONG levels = control.size() >= 5 ? static_cast<std::int8_t>(control[4]) : -1;
  const bool header = control.size() >= 6 && (control[5] & 1) != 0;
  if (header) reg_text = "Windows Registry Editor Version 5.00\n" + reg_text;

  ComPtr<IQXKVORegistry> registry;
  Expect(
      object::CreateInstance<CQXKVORegistry>(
          nullptr, IID_IQXKVORegistry, reinterpret_cast<void**>(registry.GetAddressOf())) == S_OK,
      "create");
  const UniqueBstr key = UniqueBstr::FromUtf8(sub_key);
  const UniqueBstr value = UniqueBstr::FromUtf8(name);
  const UniqueBstr text = UniqueBstr::FromUtf8(reg_text);
  UniqueBstr out;
  const HRESULT read = registry->ReadBranch(root, key.get(), levels, out.put());
  Expect(Documented(read), "read status");
  if (SUCCEEDED(read)) {
    Expect(registry::ParseRegFile(text::Utf16ToUtf8(out.view())).ok(), "a branch read parses");
  }
  Expect(Documented(registry->ReadValue(root, key.get(), value.get(), out.put())), "value status");

  {
    // A caller of no rights: refused, whatever the arguments, and nothing changes.
    const std::string before = Fuzzed(registry.Get());
    const files::CallerScope nobody({65534, 65534, {}});
    const HRESULT applied = registry->Apply(text.get());
    const HRESULT deleted = registry->DeleteTree(root, key.get());
    const HRESULT removed = registry->DeleteValue(root, key.get(), value.get());
    Expect(applied == E_ACCESSDENIED, "a refused apply");
    Expect(deleted == E_ACCESSDENIED || deleted == E_INVALIDARG, "a refused tree delete");
    Expect(removed == E_ACCESSDENIED || removed == E_INVALIDARG, "a refused value delete");
    Expect(Fuzzed(registry.Get()) == before, "a refused write changes nothing");
  }

  const HRESULT applied = registry->Apply(text.get());
  Expect(Documented(applied), "apply status");
  const HRESULT deleted = registry->DeleteValue(root, key.get(), value.get());
  Expect(Documented(deleted), "value delete status");
  const std::string after = Fuzzed(registry.Get());
  Expect(after.empty() || registry::ParseRegFile(after).ok(), "what was written reads back");
  return 0;
}
