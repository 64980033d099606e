/*
 * Converts GUIDs to and from their braced text form and hashes them for use as keys. GuidToString
 * and GuidFromString do the conversion at fixed character positions, and the COM-style functions
 * wrap them with argument checks, caller buffers or task memory. Writing gives uppercase digits,
 * while reading accepts either case.
 */
#include "platform/object/guid.h"

#include <cstring>

#include "platform/base/hresult.h"
#include "platform/object/task_memory.h"

namespace ctxmgr {
namespace {

constexpr char16_t kHex[] = u"0123456789ABCDEF";

// Gives 0 to 15, or -1 for another character: 'b' is 1 + 10 = 11.
int HexValue(char16_t unit) {
  if (unit >= u'0' && unit <= u'9') return unit - u'0';
  if (unit >= u'A' && unit <= u'F') return unit - u'A' + 10;
  if (unit >= u'a' && unit <= u'f') return unit - u'a' + 10;
  return -1;
}

// Reads `digits` hex digits at `at`; false when any of them is not a hex digit.
bool ReadHex(std::u16string_view text, std::size_t at, int digits, std::uint64_t* value) {
  std::uint64_t result = 0;
  for (int i = 0; i < digits; ++i) {
    // The index is unchecked, so the caller must have verified the text's length.
    const int digit = HexValue(text[at + static_cast<std::size_t>(i)]);
    if (digit < 0) return false;
    // Each digit shifts the earlier ones up four bits: "1F" goes from 1 to 31.
    result = (result << 4) | static_cast<std::uint64_t>(digit);
  }
  *value = result;
  return true;
}

// Fills from the right, lowest four bits first, which pads with zeros: 0x2A in 4 digits is "002A".
// No terminator is written.
void WriteHex(std::uint64_t value, int digits, char16_t* out) {
  for (int i = digits - 1; i >= 0; --i) {
    out[i] = kHex[value & 0xF];
    value >>= 4;
  }
}

// The caller frees the string with CoTaskMemFree. The extra unit holds the terminator.
[[nodiscard]] HRESULT ToTaskString(REFGUID guid, LPOLESTR* out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = static_cast<LPOLESTR>(CoTaskMemAlloc((kGuidStringLength + 1) * sizeof(OLECHAR)));
  if (*out == nullptr) return E_OUTOFMEMORY;
  StringFromGUID2(guid, *out, kGuidStringLength + 1);
  return S_OK;
}

// Once both pointers are accepted, a malformed text leaves GUID_NULL in the output along with the
// error.
[[nodiscard]] HRESULT FromText(LPCOLESTR text, GUID* out) {
  if (text == nullptr || out == nullptr) return E_INVALIDARG;
  *out = GUID_NULL;
  const auto parsed = object::GuidFromString(text);
  if (!parsed) return CO_E_CLASSSTRING;
  *out = *parsed;
  return S_OK;
}

}  // namespace

int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int capacity) {
  // `capacity` counts characters, terminator included; too small a buffer gets 0 and is not
  // written.
  if (buffer == nullptr || capacity < kGuidStringLength + 1) return 0;
  const std::u16string text = object::GuidToString(guid);
  std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(OLECHAR));
  return kGuidStringLength + 1;
}

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* out) { return FromText(text, out); }
HRESULT IIDFromString(LPCOLESTR text, IID* out) { return FromText(text, out); }
HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* out) { return ToTaskString(clsid, out); }

}  // namespace ctxmgr

namespace ctxmgr::object {

std::u16string GuidToString(const GUID& guid) {
  // Starting from all dashes leaves them at 9, 14, 19 and 24, which the writes below step over.
  std::u16string text(kGuidStringLength, u'-');
  text.front() = u'{';
  text.back() = u'}';
  WriteHex(guid.Data1, 8, &text[1]);
  WriteHex(guid.Data2, 4, &text[10]);
  WriteHex(guid.Data3, 4, &text[15]);
  WriteHex(guid.Data4[0], 2, &text[20]);
  WriteHex(guid.Data4[1], 2, &text[22]);
  for (int i = 0; i < 6; ++i)
    WriteHex(guid.Data4[2 + i], 2, &text[25 + 2 * static_cast<std::size_t>(i)]);
  return text;
}

std::optional<GUID> GuidFromString(std::u16string_view text) {
  // The length test comes first, so the fixed positions tested after it, and those read later, lie
  // within the text.
  if (text.size() != static_cast<std::size_t>(kGuidStringLength) || text.front() != u'{' ||
      text.back() != u'}' || text[9] != u'-' || text[14] != u'-' || text[19] != u'-' ||
      text[24] != u'-') {
    return std::nullopt;
  }
  GUID guid{};
  std::uint64_t value = 0;
  if (!ReadHex(text, 1, 8, &value)) return std::nullopt;
  guid.Data1 = static_cast<DWORD>(value);
  if (!ReadHex(text, 10, 4, &value)) return std::nullopt;
  guid.Data2 = static_cast<WORD>(value);
  if (!ReadHex(text, 15, 4, &value)) return std::nullopt;
  guid.Data3 = static_cast<WORD>(value);
  // Where each byte's digit pair starts; the jump from 22 to 25 passes the dash at 24.
  const std::size_t byte_at[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!ReadHex(text, byte_at[i], 2, &value)) return std::nullopt;
    guid.Data4[i] = static_cast<BYTE>(value);
  }
  return guid;
}

std::size_t GuidHash::operator()(const GUID& guid) const noexcept {
  // FNV-1a over the fields; identifiers are random enough that a simple mix spreads them.
  std::uint64_t hash = 14695981039346656037ull;
  // Taking bytes by shifting, lowest first, makes the hash independent of the machine's byte
  // order.
  auto mix = [&hash](std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      hash ^= (value >> (8 * i)) & 0xFF;
      hash *= 1099511628211ull;
    }
  };
  mix(guid.Data1, 4);
  mix(guid.Data2, 2);
  mix(guid.Data3, 2);
  for (BYTE byte : guid.Data4) mix(byte, 1);
  // Where size_t has 32 bits, only the low half of the hash is kept.
  return static_cast<std::size_t>(hash);
}

}  // namespace ctxmgr::object
