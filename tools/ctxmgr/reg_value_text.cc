#include "reg_value_text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/reg_file/reg_file_bytes.h"
#include "platform/registry/registry.h"
#include "platform/text/utf.h"

namespace ctxmgr::cli {
namespace {

struct TypeEntry {
  DWORD type;
  std::string_view name;
};

constexpr TypeEntry kTypes[] = {
    {REG_NONE, "REG_NONE"},     {REG_SZ, "REG_SZ"},       {REG_EXPAND_SZ, "REG_EXPAND_SZ"},
    {REG_BINARY, "REG_BINARY"}, {REG_DWORD, "REG_DWORD"}, {REG_MULTI_SZ, "REG_MULTI_SZ"},
    {REG_QWORD, "REG_QWORD"},
};

std::uint64_t LittleEndian(const std::vector<BYTE>& data) {
  std::uint64_t number = 0;
  for (std::size_t i = data.size(); i-- > 0;) number = (number << 8) | data[i];
  return number;
}

std::string UpperHex(const std::vector<BYTE>& data) {
  std::string hex = registry::HexByteList(data, "");
  for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return hex;
}

// Text of a string value: up to its terminator, every inner NUL shown as \0.
std::string StringText(const std::vector<BYTE>& data, bool multi) {
  std::u16string units = registry::UnitsOfUtf16LeBytes(data);
  while (!units.empty() && units.back() == u'\0') units.pop_back();
  if (!multi) units.resize(std::min(units.find(u'\0'), units.size()));
  std::string text;
  std::size_t start = 0;
  for (;;) {
    const auto end = std::min(units.find(u'\0', start), units.size());
    text += text::Utf16ToUtf8(std::u16string_view(units).substr(start, end - start));
    if (end == units.size()) return text;
    text += "\\0";
    start = end + 1;
  }
}

// A whole decimal or 0x-hex number that fits in `bits` bits.
bool ParseNumber(std::string_view text, int bits, std::uint64_t* number) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  const std::string copy(text);
  const bool hex = copy.starts_with("0x") || copy.starts_with("0X");
  if (hex && copy.size() == 2) return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(copy.c_str(), &end, hex ? 16 : 10);
  if (errno != 0 || end != copy.c_str() + copy.size()) return false;
  if (bits < 64 && value >> bits != 0) return false;
  *number = value;
  return true;
}

}  // namespace

std::string TypeName(DWORD type) {
  for (const auto& entry : kTypes) {
    if (entry.type == type) return std::string(entry.name);
  }
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(type));
  return text;
}

std::string DisplayData(const registry::RegFileValue& value) {
  char number[24];
  switch (value.type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
      return StringText(value.data, false);
    case REG_MULTI_SZ:
      return StringText(value.data, true);
    case REG_DWORD:
    case REG_QWORD:
      if (value.data.size() == (value.type == REG_DWORD ? 4u : 8u)) {
        std::snprintf(number, sizeof number, "0x%llx",
                      static_cast<unsigned long long>(LittleEndian(value.data)));
        return number;
      }
      return UpperHex(value.data);
    default:
      return UpperHex(value.data);
  }
}

Outcome ParseTypeAndData(std::string_view type, std::string_view data,
                         registry::RegFileValue* value) {
  const TypeEntry* entry = nullptr;
  for (const auto& candidate : kTypes) {
    if (candidate.name == type) entry = &candidate;
  }
  if (entry == nullptr)
    return InvalidArgument("--type " + std::string(type) + " is not a known type");
  value->type = entry->type;
  const auto wide = WideArgument(data);
  if (!wide) return InvalidArgument("--data is not valid UTF-8 text");
  switch (entry->type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
      value->data = registry::Utf16LeBytes(*wide, true);
      return {};
    case REG_MULTI_SZ: {
      // Strings separated by the two characters \0; the list ends with an empty string.
      std::u16string list;
      for (std::size_t i = 0; i < wide->size(); ++i) {
        if ((*wide)[i] == u'\\' && i + 1 < wide->size() && (*wide)[i + 1] == u'0') {
          list.push_back(u'\0');
          ++i;
        } else {
          list.push_back((*wide)[i]);
        }
      }
      if (!list.empty()) list.push_back(u'\0');
      value->data = registry::Utf16LeBytes(list, true);
      return {};
    }
    case REG_DWORD:
    case REG_QWORD: {
      const int bits = entry->type == REG_DWORD ? 32 : 64;
      std::uint64_t number = 0;
      if (!ParseNumber(data, bits, &number)) {
        return InvalidArgument("--data " + std::string(data) + " is not a " + std::to_string(bits) +
                               "-bit number (decimal or 0x hex)");
      }
      value->data.clear();
      for (int shift = 0; shift < bits; shift += 8) value->data.push_back((number >> shift) & 0xFF);
      return {};
    }
    default: {
      if (data.size() % 2 != 0) return InvalidArgument("--data must be pairs of hex digits");
      value->data.clear();
      for (std::size_t i = 0; i < data.size(); i += 2) {
        std::uint64_t byte = 0;
        if (!ParseNumber("0x" + std::string(data.substr(i, 2)), 8, &byte)) {
          return InvalidArgument("--data must be pairs of hex digits");
        }
        value->data.push_back(static_cast<BYTE>(byte));
      }
      return {};
    }
  }
}

}  // namespace ctxmgr::cli
