// Feeds arbitrary key paths, value names, types and data through the wide and 8-bit registry
// calls on a temporary store, checking that every status is one the layer documents, that a
// value set reads back byte for byte, and that short buffers are answered with the needed size.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_expect.h"
#include "fuzz_fields.h"
#include "fuzz_temporary_home.h"
#include "platform/registry/registry.h"
#include "platform/registry/unique_key.h"

namespace {

using namespace ctxmgr;
using fuzzing::Expect;

// Takes the bytes in pairs in the machine's own byte order and drops an odd last byte: on a
// little-endian machine 41 00 42 00 43 gives "AB". Without a NUL, find returns npos and substr
// keeps the whole text.
std::u16string AsWide(const std::string& bytes) {
  std::u16string wide(bytes.size() / 2, u'\0');
  std::memcpy(wide.data(), bytes.data(), wide.size() * 2);
  // A C string ends at its first NUL, as the calls will read it.
  return wide.substr(0, wide.find(u'\0'));
}

bool Known(LSTATUS status) {
  switch (status) {
    case ERROR_SUCCESS:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_HANDLE:
    case ERROR_INVALID_PARAMETER:
    case ERROR_BAD_PATHNAME:
    case ERROR_MORE_DATA:
    case ERROR_NO_MORE_ITEMS:
    case ERROR_KEY_DELETED:
      return true;
    default:
      return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::UseTemporaryHomeAndStore("fuzz-registry");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The fields are path, name, value and control, in that order. Fields that the input doesn't
  // reach come back empty, so control falls back to the defaults below.
  fuzzing::FieldReader reader{data, size};
  const std::string raw_path = reader.Next();
  const std::string raw_name = reader.Next();
  const std::string value = reader.Next();
  const std::string control = reader.Next();
  // The remainder keeps the type within 0 to 11, REG_NONE to REG_QWORD; a control byte of 255
  // gives 3, REG_BINARY. The cast to an unsigned byte comes first because a negative char would
  // give a negative remainder.
  const DWORD type = control.empty() ? REG_SZ : static_cast<std::uint8_t>(control[0]) % 12;
  const DWORD short_by = control.size() > 1 ? static_cast<std::uint8_t>(control[1]) % 4 : 1;

  registry::UniqueKey base;
  // Made anew for each input and deleted with its whole tree at the end, so no result depends on
  // keys left by an earlier input.
  Expect(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Fuzz", 0, nullptr, 0, KEY_ALL_ACCESS,
                         nullptr, base.put(), nullptr) == ERROR_SUCCESS,
         "create base");
  const std::u16string path = AsWide(raw_path);
  const std::u16string name = AsWide(raw_name);

  registry::UniqueKey wide;
  DWORD disposition = 0;
  const LSTATUS created = RegCreateKeyExW(base.get(), path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                          nullptr, wide.put(), &disposition);
  Expect(Known(created), "create status");
  // Stays empty if the 8-bit create fails; the 8-bit set further down then uses the wide key. The
  // same raw bytes are read here as 8-bit text, so the two calls usually name different keys.
  registry::UniqueKey narrow;
  const std::string narrow_path = raw_path.substr(0, raw_path.find('\0'));
  Expect(Known(RegCreateKeyExA(base.get(), narrow_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                               nullptr, narrow.put(), nullptr)),
         "narrow create status");

  if (created == ERROR_SUCCESS) {
    registry::UniqueKey reopened;
    // A second handle, opened for reading only, so the query below shows that the value is stored
    // under the key and not just known to the handle that wrote it.
    Expect(RegOpenKeyExW(base.get(), path.c_str(), 0, KEY_READ, reopened.put()) == ERROR_SUCCESS,
           "a created key opens");
    // A set reads the unit after the counted REG_SZ text (a NUL there is taken along): what
    // follows is readable and no NUL, so the data is stored as counted.
    const std::string padded = value + "\x01\x01";
    const auto* bytes = reinterpret_cast<const BYTE*>(padded.data());
    // Counts the value without the two padding bytes, so a read that returns any padding fails the
    // size check.
    const auto count = static_cast<DWORD>(value.size());
    const LSTATUS set = RegSetValueExW(wide.get(), name.c_str(), 0, type, bytes, count);
    Expect(Known(set), "set status");
    if (set == ERROR_SUCCESS) {
      std::string back(value.size(), '\0');
      DWORD back_bytes = count, back_type = 0;
      Expect(RegQueryValueExW(reopened.get(), name.c_str(), nullptr, &back_type,
                              reinterpret_cast<BYTE*>(back.data()), &back_bytes) == ERROR_SUCCESS &&
                 back_type == type && back_bytes == count && back == value,
             "a value reads back as set");
      if (count > 0) {
        // At least one byte short, and never below zero: count 10 with short_by 0 gives 9, and
        // count 2 with short_by 3 gives 0. An empty value is skipped because no buffer is shorter
        // than it.
        DWORD small = count - std::min(count, short_by == 0 ? 1 : short_by);
        Expect(RegQueryValueExW(reopened.get(), name.c_str(), nullptr, nullptr,
                                reinterpret_cast<BYTE*>(back.data()), &small) == ERROR_MORE_DATA &&
                   small == count,
               "a short buffer is told the size");
      }
    }
    const std::string narrow_name = raw_name.substr(0, raw_name.find('\0'));
    Expect(Known(RegSetValueExA(narrow ? narrow.get() : wide.get(), narrow_name.c_str(), 0, type,
                                bytes, count)),
           "narrow set status");
    char buffer[64];
    // Claims 64, 48, 32 or 16 bytes for short_by 0 to 3, so the size told to the call never
    // exceeds the real buffer.
    DWORD buffer_bytes = sizeof buffer - short_by * 16;
    Expect(Known(RegQueryValueExA(wide.get(), narrow_name.c_str(), nullptr, nullptr,
                                  reinterpret_cast<BYTE*>(buffer), &buffer_bytes)),
           "narrow query status");
    for (DWORD index = 0; index < 4; ++index) {
      char16_t value_name[32];
      // Both sizes are read and overwritten by the call, so they are set again for each index. The
      // name buffer is claimed as 32, 24, 16 or 8 units.
      DWORD chars = 32 - short_by * 8;
      BYTE value_data[64];
      DWORD data_bytes = sizeof value_data;
      const LSTATUS listed = RegEnumValueW(wide.get(), index, value_name, &chars, nullptr, nullptr,
                                           value_data, &data_bytes);
      Expect(Known(listed), "enum status");
      // Only the end of the list stops the loop early; after ERROR_MORE_DATA, for one, the next
      // index is still tried.
      if (listed == ERROR_NO_MORE_ITEMS) break;
    }
    DWORD sub_keys = 0, values = 0, max_name = 0, max_data = 0;
    Expect(RegQueryInfoKeyA(wide.get(), nullptr, nullptr, nullptr, &sub_keys, nullptr, nullptr,
                            &values, &max_name, &max_data, nullptr, nullptr) == ERROR_SUCCESS,
           "info of an open key");
  }
  // Runs whether or not the fuzzed path could be created, while base, wide and narrow are still
  // open; they close on return. Success is required because base was certainly created.
  Expect(RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"Software\\Fuzz") == ERROR_SUCCESS, "clean up");
  return 0;
}
