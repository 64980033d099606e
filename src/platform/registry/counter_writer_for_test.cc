// For store_process_test: a program of its own, started afresh (not forked, so it shares no
// SQLite state with the test), that sets HKLM\Software\Counted "n" in the store of the given
// directory and ends as a process does, its connection closed at exit.
//
//   counter_writer_for_test <state directory> <value>
//
// Exit code 0 when the value was written, 1 otherwise, 2 for a wrong command line.
#include <cstdlib>
#include <string>

#include "platform/registry/registry.h"
#include "platform/registry/store_location.h"
#include "platform/registry/unique_key.h"

int main(int argc, char** argv) {
  using namespace ctxmgr;
  using namespace ctxmgr::registry;
  if (argc != 3) return 2;
  UseStateDirectory(argv[1]);
  const DWORD value = static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10));
  UniqueKey key;
  const bool written =
      RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Counted", 0, KEY_WRITE, key.put()) ==
          ERROR_SUCCESS &&
      RegSetValueExW(key.get(), u"n", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                     sizeof value) == ERROR_SUCCESS;
  return written ? 0 : 1;
}
