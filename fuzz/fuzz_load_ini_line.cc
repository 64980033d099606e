// LoadIniLine and LoadIniSection on arbitrary files: never a crash, a result of S_OK or E_FAIL,
// and on E_FAIL the object as it was. "#" and "@" references are resolved as on a manager's
// thread; the file name alternates so that every run rebuilds the numbered-string cache.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "fuzz_expect.h"
#include "fuzz_temporary_home.h"
#include "persistence/ini_line_form.h"
#include "persistence/ini_section_form.h"
#include "persistence/ini_thread_context.h"
#include "platform/text/utf.h"

using ctxmgr::fuzzing::Expect;
namespace persistence = ctxmgr::persistence;

namespace {

// The defaults are the known "before" values that Untouched compares against, so changing one here
// means changing it there too.
struct Entry {
  std::u16string name = u"n";
  ctxmgr::LONG id = 7;
  ctxmgr::DWORD root = 7;
  ctxmgr::LONG pair[2] = {7, 7};
  std::u16string value = u"v";
};

// Every member of Entry has a descriptor here. A new member needs a line here to be loaded, and a
// term in Untouched for a failed load to be checked on it.
constexpr persistence::IniFieldDesc kFields[] = {
    persistence::IniStringField<&Entry::name>(1002),
    persistence::IniNumberField<&Entry::id>(1011),
    persistence::IniNumberField<&Entry::root>(1012),
    persistence::IniNumberField<&Entry::pair>(1013),
    persistence::IniStringField<&Entry::value>(1016),
};

bool Untouched(const Entry& entry) {
  return entry.name == u"n" && entry.id == 7 && entry.root == 7 && entry.pair[0] == 7 &&
         entry.pair[1] == 7 && entry.value == u"v";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Runs on the first input only. The comma operator fixes the order: the temporary home first,
  // then the thread's context. HOME has to be set before the path below is built, because
  // std::string cannot be made from a null getenv result.
  static const bool once =
      (ctxmgr::fuzzing::UseTemporaryHomeAndStore("fuzz_load_ini_line"),
       persistence::SetIniThreadContext(persistence::ThisModule(), nullptr), true);
  (void)once;
  static int run = 0;
  const std::string file =
      std::string(std::getenv("HOME")) + "/data" + std::to_string(run++ % 2) + ".ini";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before any load opens it. Truncating drops the tail of a longer input written to the same name
  // two runs earlier.
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  const std::u16string wide_file = ctxmgr::text::Utf8ToUtf16(file);
  for (const char16_t* section : {u"S", u".ProductClass.RegistryDefaults", u""}) {
    for (ctxmgr::LONG index = 0; index < 3; ++index) {
      // A fresh Entry for each load, since values left by an earlier success would make Untouched
      // fail after a later E_FAIL.
      Entry entry;
      const ctxmgr::HRESULT hr =
          persistence::LoadIniLine(&entry, kFields, section, index, wide_file);
      Expect(hr == ctxmgr::S_OK || hr == ctxmgr::E_FAIL, "a line loads or fails");
      if (hr == ctxmgr::E_FAIL) Expect(Untouched(entry), "a failed load changes nothing");
    }
  }
  Entry entry;
  const ctxmgr::HRESULT hr = persistence::LoadIniSection(&entry, kFields, u"S", u"", -1, wide_file);
  Expect(hr == ctxmgr::S_OK, "a section always loads");
  return 0;
}
