// Opens arbitrary bytes as the machine store and uses it through the registry calls: a damaged
// or foreign file must give a status, never a crash, and the calls must stay within the statuses
// the layer documents.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_expect.h"
#include "fuzz_temporary_home.h"
#include "platform/registry/internal/database.h"
#include "platform/registry/registry.h"
#include "platform/registry/store_location.h"
#include "platform/registry/unique_key.h"

namespace {

using namespace ctxmgr;
using fuzzing::Expect;

// ERROR_INVALID_HANDLE is absent, so it stops the run: the calls below use only predefined roots
// or a handle that has just been opened. The statuses for a busy, damaged or unreadable store are
// accepted.
bool Documented(LSTATUS status) {
  switch (status) {
    case ERROR_SUCCESS:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_PARAMETER:
    case ERROR_BUSY:
    case ERROR_MORE_DATA:
    case ERROR_NO_MORE_ITEMS:
    case ERROR_BADDB:
    case ERROR_REGISTRY_IO_FAILED:
    case ERROR_KEY_DELETED:
      return true;
    default:
      return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::UseTemporaryHomeAndStore("fuzz-store");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = registry::MachineDatabasePath();
  // The side files have to go along with the database: a write-ahead log left by the previous
  // input could otherwise be taken as part of this one. Removing a file that doesn't exist is no
  // error.
  std::filesystem::remove(path);
  std::filesystem::remove(path + "-wal");
  std::filesystem::remove(path + "-shm");
  {
    // The enclosing block closes the stream, so all the bytes are written out before the first
    // registry call opens the store.
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  {
    // Declared inside the block so that this handle and the created one close before the store is
    // forgotten below.
    registry::UniqueKey key;
    Expect(Documented(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Classes", 0, KEY_ALL_ACCESS,
                                    key.put())),
           "open");
    // When the open fails, the predefined root stands in, so the calls below still run against the
    // damaged store instead of stopping at the first refusal.
    const HKEY target = key ? key.get() : HKEY_LOCAL_MACHINE;
    char16_t name[64];
    DWORD chars = 64;
    BYTE bytes[64];
    DWORD count = sizeof bytes;
    Expect(Documented(RegEnumValueW(target, 0, name, &chars, nullptr, nullptr, bytes, &count)),
           "enum value");
    // The value listing may have overwritten the length, so the full buffer size is set again.
    chars = 64;
    Expect(Documented(RegEnumKeyExW(target, 0, name, &chars, nullptr, nullptr, nullptr, nullptr)),
           "enum key");
    DWORD sub_keys = 0, values = 0;
    Expect(Documented(RegQueryInfoKeyW(target, nullptr, nullptr, nullptr, &sub_keys, nullptr,
                                       nullptr, &values, nullptr, nullptr, nullptr, nullptr)),
           "info");
    const DWORD one = 1;
    Expect(Documented(RegSetValueExW(target, u"v", 0, REG_DWORD,
                                     reinterpret_cast<const BYTE*>(&one), sizeof one)),
           "set");
    registry::UniqueKey created;
    Expect(Documented(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Fuzz", 0, nullptr, 0,
                                      KEY_WRITE, nullptr, created.put(), nullptr)),
           "create");
    // Tried even if the create failed, since a missing key is an accepted answer, and while the
    // created handle may still be open.
    Expect(Documented(RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"Software\\Fuzz")), "delete tree");
  }
  // Every handle is closed: the next input gets a connection of its own.
  registry::Database::Forget(path);
  return 0;
}
