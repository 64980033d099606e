// Loading a state file and applying registry defaults from arbitrary files: never a crash or a
// leak, a load gives S_OK or E_FAIL and holds no more elements than the file's Count asked for,
// and the defaults applied are never more than the section's Count. Strings with a registry
// location write into the run's own store.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "descriptions/ctx_descs.h"
#include "fuzz_expect.h"
#include "fuzz_temporary_home.h"
#include "persistence/ini_thread_context.h"
#include "persistence/registry_default.h"
#include "persistence/section_name.h"
#include "platform/object/bstr.h"
#include "platform/object/com_object.h"
#include "platform/profile/profile.h"
#include "platform/text/utf.h"
#include "strings/ctx_strings.h"

using ctxmgr::fuzzing::Expect;
namespace object = ctxmgr::object;

namespace {

// Loads `Collection` from the file under `prefix` and checks the result and the count.
template <class Collection>
void LoadCollection(const std::string& file, const char16_t* prefix, const char* section) {
  ctxmgr::ComPtr<object::ComObject<Collection>> collection;
  if (ctxmgr::FAILED(object::CreateObject<Collection>(&collection))) return;
  const object::UniqueBstr name = object::UniqueBstr::From(ctxmgr::text::Utf8ToUtf16(file));
  const object::UniqueBstr top = object::UniqueBstr::From(prefix);
  const ctxmgr::HRESULT hr = collection->IniLoad(name.get(), top.get(), -1);
  Expect(hr == ctxmgr::S_OK || hr == ctxmgr::E_FAIL, "a collection loads or fails");
  ctxmgr::LONG count = 0;
  collection->get_Count(&count);
  // "Count" as the collection read it, through "SameAs" when the section names one.
  const std::string read = ctxmgr::persistence::ResolveSameAs(section, file);
  const ctxmgr::LONG promised = static_cast<ctxmgr::LONG>(
      ctxmgr::GetPrivateProfileIntA(read.c_str(), "Count", 0, file.c_str()));
  Expect(count >= 0 && count <= (promised > 0 ? promised : 0), "no more elements than promised");
  if (hr == ctxmgr::S_OK) Expect(count == (promised > 0 ? promised : 0), "a load reads all");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool once =
      (ctxmgr::fuzzing::UseTemporaryHomeAndStore("fuzz_state_file"),
       ctxmgr::persistence::SetIniThreadContext(ctxmgr::persistence::ThisModule(), nullptr), true);
  (void)once;
  const std::string file = std::string(std::getenv("HOME")) + "/state.ini";
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  LoadCollection<ctxmgr::CQXKVOCtxStrings>(file, u"", ".ContextStrings");
  LoadCollection<ctxmgr::CQXKVOCtxStrings>(file, u".ProductClass", ".ProductClass.ContextStrings");
  LoadCollection<ctxmgr::CQXKVOCtxDescs>(file, u"^", "ContextDescriptions");

  const std::u16string wide = ctxmgr::text::Utf8ToUtf16(file);
  constexpr char16_t kSection[] = u".ProductClass.RegistryDefaults";
  const ctxmgr::LONG count = ctxmgr::RegistryDefaultsCount(wide, kSection);
  const ctxmgr::LONG applied = ctxmgr::ApplyRegistryDefaults(wide, kSection);
  Expect(applied >= 0 && applied <= (count > 0 ? count : 0), "no more defaults than the count");
  return 0;
}
