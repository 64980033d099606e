/*
 * Offers the registry calls with wide arguments and sends each to the wide or the 8-bit system
 * function. The choice is made afresh on every call from the platform version, whose source can be
 * replaced. On the 8-bit path names and string data are converted to UTF-8 on the way in, and
 * string data is converted back to UTF-16 on the way out. Other data types pass through unchanged.
 */
#include "foundation/registry_access.h"

#include <atomic>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/text/utf.h"

namespace ctxmgr {
namespace foundation {
namespace {

constexpr DWORD kNtVersion10 = 0x0000000A;  // major 10, minor 0

DWORD BuiltInPlatformVersion() { return kNtVersion10; }

// Atomic, so the source can be swapped while other threads make registry calls; it never holds
// null, because the setter puts the built-in function in its place.
std::atomic<PlatformVersionSource> versionSource{&BuiltInPlatformVersion};

// The 8-bit form of a wide argument; a null string stays null.
class EightBit {
 public:
  explicit EightBit(const OLECHAR* wide) {
    if (wide != nullptr) text_ = text::Utf16ToUtf8(wide);
  }
  const char* get() const { return text_ ? text_->c_str() : nullptr; }
  // For parameters declared as a non-const string, such as the key class; the pointer is valid
  // only as long as this object.
  char* mutable_get() { return text_ ? text_->data() : nullptr; }

 private:
  std::optional<std::string> text_;
};

bool IsStringType(DWORD type) {
  return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// An odd last byte is dropped: 5 bytes give 2 units. Copying also avoids reading 16-bit units from
// a byte buffer that may not be aligned for them.
std::u16string UnitsOf(const BYTE* data, DWORD bytes) {
  std::u16string units(bytes / 2, u'\0');
  if (!units.empty()) std::memcpy(units.data(), data, units.size() * 2);
  return units;
}

// REG_SZ and REG_EXPAND_SZ end at their first NUL; REG_MULTI_SZ keeps its inner NULs.
std::string EightBitStringData(DWORD type, const BYTE* data, DWORD bytes) {
  std::u16string units = UnitsOf(data, bytes);
  if (type != REG_MULTI_SZ) {
    // With no NUL, find returns npos and the minimum keeps the whole text. "ab", NUL, "cd" is cut
    // to "ab", and the NUL added next makes 3 bytes of 8-bit data.
    units.resize(std::min(units.find(u'\0'), units.size()));
    units.push_back(u'\0');
  }
  return text::Utf16ToUtf8(units);
}

[[nodiscard]] LSTATUS QueryEightBit(HKEY key, const OLECHAR* value_name, DWORD* reserved,
                                    DWORD* type, BYTE* data, DWORD* data_bytes) {
  EightBit name(value_name);
  // Saved now because the query overwrites *data_bytes with the size of the 8-bit data, and the
  // final copy must be checked against the caller's own size.
  const DWORD caller_bytes = data_bytes != nullptr ? *data_bytes : 0;
  std::vector<BYTE> work;
  if (data != nullptr) {
    try {
      // The work buffer keeps the 8-bit text out of the caller's buffer, which receives data only
      // after the query and any conversion succeed.
      work.resize(caller_bytes);
    } catch (const std::bad_alloc&) {
      return ERROR_NOT_ENOUGH_MEMORY;
    }
  }
  // A buffer of 0 bytes is still a buffer: passed on as null it would make the query a size
  // query that succeeds, and the copy below would read a work buffer that is not there.
  BYTE no_room = 0;
  BYTE* work_data = data == nullptr ? nullptr : work.empty() ? &no_room : work.data();
  DWORD value_type = REG_NONE;
  const LSTATUS status =
      RegQueryValueExA(key, name.get(), reserved, &value_type, work_data, data_bytes);
  if (type != nullptr) *type = value_type;
  if (status != ERROR_SUCCESS || data == nullptr || data_bytes == nullptr) return status;
  const DWORD eight_bit_bytes = *data_bytes;
  if (!IsStringType(value_type)) {
    // A non-zero count after a successful query means the work buffer is not empty.
    if (eight_bit_bytes != 0) std::memcpy(data, work.data(), eight_bit_bytes);
    return status;
  }
  // Wide text can need twice the 8-bit bytes: the copy is bounded by the caller's buffer, and
  // text that does not fit is refused as the wide form would refuse it.
  const std::u16string wide = text::Utf8ToUtf16(
      std::string_view(reinterpret_cast<const char*>(work_data), eight_bit_bytes));
  const std::size_t wide_bytes = wide.size() * 2;
  // For example, "abc" with its NUL is 4 bytes as 8-bit text but 8 as wide text: a caller with 6
  // bytes gets ERROR_MORE_DATA and the size 8, and its buffer is left untouched.
  if (wide_bytes > caller_bytes) {
    *data_bytes = static_cast<DWORD>(wide_bytes);
    return ERROR_MORE_DATA;
  }
  if (wide_bytes != 0) std::memcpy(data, wide.data(), wide_bytes);
  return status;
}

}  // namespace

DWORD PlatformVersion() { return versionSource.load()(); }

void SetPlatformVersionSource(PlatformVersionSource source) {
  // Passing null restores the built-in version.
  versionSource.store(source != nullptr ? source : &BuiltInPlatformVersion);
}

bool UseAnsiRegistryForVersion(DWORD version) {
  // The major number is in the lowest byte and the minor in the next. 0x0000000A is 10.0 and
  // selects the wide calls, while 0x5F03 is 3.95 and selects the 8-bit ones.
  const DWORD major = version & 0xFF;
  const DWORD minor = (version >> 8) & 0xFF;
  return major == 4 || (major == 3 && minor >= 95);
}

}  // namespace foundation

bool UseAnsiRegistry() {
  return foundation::UseAnsiRegistryForVersion(foundation::PlatformVersion());
}

LSTATUS OpenRegKey(HKEY key, const OLECHAR* sub_key, DWORD options, REGSAM access, HKEY* result) {
  if (!UseAnsiRegistry()) return RegOpenKeyExW(key, sub_key, options, access, result);
  // The temporary lives until the end of the full expression, so its text stays valid throughout
  // the call.
  return RegOpenKeyExA(key, foundation::EightBit(sub_key).get(), options, access, result);
}

LSTATUS CreateRegKey(HKEY key, const OLECHAR* sub_key, DWORD reserved, OLECHAR* key_class,
                     DWORD options, REGSAM access, const void* security, HKEY* result,
                     DWORD* disposition) {
  if (!UseAnsiRegistry()) {
    return RegCreateKeyExW(key, sub_key, reserved, key_class, options, access, security, result,
                           disposition);
  }
  // Held in a named object because the 8-bit call takes the class as a non-const pointer.
  foundation::EightBit eight_bit_class(key_class);
  return RegCreateKeyExA(key, foundation::EightBit(sub_key).get(), reserved,
                         eight_bit_class.mutable_get(), options, access, security, result,
                         disposition);
}

LSTATUS SetRegValue(HKEY key, const OLECHAR* value_name, DWORD reserved, DWORD type,
                    const BYTE* data, DWORD data_bytes) {
  if (!UseAnsiRegistry()) return RegSetValueExW(key, value_name, reserved, type, data, data_bytes);
  foundation::EightBit name(value_name);
  // Only real string data is converted; binary data, numbers and null pointers go on with the
  // caller's size.
  if (!foundation::IsStringType(type) || data == nullptr) {
    return RegSetValueExA(key, name.get(), reserved, type, data, data_bytes);
  }
  const std::string text = foundation::EightBitStringData(type, data, data_bytes);
  // The size is that of the converted text, which can differ from data_bytes, and for REG_SZ and
  // REG_EXPAND_SZ it includes the closing NUL.
  return RegSetValueExA(key, name.get(), reserved, type, reinterpret_cast<const BYTE*>(text.data()),
                        static_cast<DWORD>(text.size()));
}

LSTATUS QueryRegValue(HKEY key, const OLECHAR* value_name, DWORD* reserved, DWORD* type, BYTE* data,
                      DWORD* data_bytes) {
  if (!UseAnsiRegistry()) {
    return RegQueryValueExW(key, value_name, reserved, type, data, data_bytes);
  }
  return foundation::QueryEightBit(key, value_name, reserved, type, data, data_bytes);
}

}  // namespace ctxmgr
