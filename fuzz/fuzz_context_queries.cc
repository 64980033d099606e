// Context IDs, texts and argument words reach the manager from every caller and from the
// command line: whatever they hold, the manager's queries answer within their contracts (a
// found description has the ID asked for, ignoring ASCII case; an expansion gives a text or
// nothing), and the tool's argument words either name a property or a number or are refused.
#include <cstddef>
#include <cstdint>
#include <string>

#include "../tools/ctxmgr/context_properties.h"
#include "../tools/ctxmgr/context_session.h"
#include "context/manager/ctx_mgr.h"
#include "fuzz_expect.h"
#include "fuzz_temporary_home.h"
#include "platform/object/com_object.h"
#include "platform/registry/registry.h"
#include "platform/registry/unique_key.h"
#include "platform/text/ascii_case.h"
#include "resources/class_registration.h"

namespace {

using namespace ctxmgr;

void SetText(const char16_t* path, const char16_t* name, std::u16string_view text) {
  registry::UniqueKey key;
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(),
                  nullptr);
  const std::u16string data(text);
  RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                 static_cast<DWORD>((data.size() + 1) * 2));
}

// One manager over a small tree for the whole run.
DIQXKVOCtxMgr* Manager() {
  static DIQXKVOCtxMgr* manager = [] {
    fuzzing::UseTemporaryHomeAndStore("ctxmgr-fuzz-queries");
    fuzzing::Expect(SUCCEEDED(resources::RegisterServedClasses(u"/usr/lib/ctxmgr/qxctxsvc")),
                    "the classes are registered");
    SetText(u"Software\\Classes\\CLSID\\{3CA848DF-B06B-430B-8D32-BAF1A26A514E}\\ClassData",
            u"DefMfg", u"Acme");
    SetText(u"Software\\Acme\\Photoweave\\CtxMgr\\ProductClasses", u"Scanner", u"Installed");
    SetText(u"Software\\Acme\\Photoweave\\CtxMgr\\Strings", u"Vendor", u"Acme $Model$");
    SetText(u"Software\\Acme\\Photoweave\\Scanner\\DeviceInstances\\S1\\Strings", u"Model",
            u"S-$Vendor$");
    DIQXKVOCtxMgr* made = nullptr;
    // A failure leaves `made` null, which the caller checks.
    (void)object::CreateInstance<CQXKVOCtxMgr>(nullptr, DIQXKVOCtxMgr::kIid,
                                               reinterpret_cast<void**>(&made));
    return made;
  }();
  return manager;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using fuzzing::Expect;
  DIQXKVOCtxMgr* manager = Manager();
  Expect(manager != nullptr, "the manager is made");
  // The first half is an ID, the second a text, both as UTF-16 units; the whole also as words.
  std::u16string id, source;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    (i < size / 2 ? id : source).push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  }
  const object::UniqueBstr id_bstr = object::UniqueBstr::From(id);
  const object::UniqueBstr source_bstr = object::UniqueBstr::From(source);

  ComPtr<IDispatch> found;
  if (SUCCEEDED(manager->GetContextDescription(id_bstr.get(), found.GetAddressOf()))) {
    ComPtr<DIQXKVOCtxDesc> desc;
    Expect(SUCCEEDED(found.As(&desc)), "a found object is a description");
    object::UniqueBstr found_id;
    Expect(SUCCEEDED(desc->get_ContextID(found_id.put())), "a found description has an ID");
    Expect(id.empty() ? found_id.view() == u"#Acme"
                      : text::EqualsIgnoringAsciiCase(found_id.view(), id),
           "the description found is the one asked for");
  }
  object::UniqueBstr expanded;
  const HRESULT hr = manager->ExpandString(id_bstr.get(), source_bstr.get(), expanded.put());
  Expect(FAILED(hr) || !expanded.is_null() || hr == E_OUTOFMEMORY,
         "a successful expansion gives a text");
  ComPtr<IDispatch> list;
  manager->GetDeviceInstances(id_bstr.get(), list.GetAddressOf());
  LONG next = 0;
  manager->GetNextInstallIndex(id_bstr.get(), &next);
  object::UniqueBstr path;
  manager->GetRegistryPath(id_bstr.get(), static_cast<QXKVO_RegPathEnum>(size % 6), size & 1,
                           source_bstr.get(), path.put());

  const std::string word(reinterpret_cast<const char*>(data), size);
  LONG number = 0;
  const cli::Outcome parsed = cli::ParseNumber(word, "VALUE", &number);
  Expect(parsed.ok() || parsed.code() == E_INVALIDARG, "a number or refused");
  if (parsed.ok()) {
    Expect(std::to_string(number) == word || word[0] == '0' ||
               (word[0] == '-' && word.size() > 1 && word[1] == '0'),
           "a number read back is the word, but for leading zeros");
  }
  cli::FindContextProperty(word);
  return 0;
}
