#include "platform/reg_file/reg_file_writer.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/reg_file/reg_file_bytes.h"
#include "platform/registry/registry.h"
#include "platform/text/utf.h"

namespace ctxmgr::registry {
namespace {

// Lines of hex data are wrapped before they pass this many characters, as the platform's tools do.
constexpr std::size_t kHexLineLimit = 77;

bool NameCanBeWritten(std::u16string_view name) {
  return name.find_first_of(std::u16string_view(u"\0\r\n", 3)) == name.npos &&
         IsWellFormedUtf16(name);
}

std::u16string Quoted(std::u16string_view text) {
  std::u16string quoted = u"\"";
  for (char16_t c : text) {
    if (c == u'\\' || c == u'"') quoted += u'\\';
    quoted += c;
  }
  quoted += u'"';
  return quoted;
}

std::u16string Ascii(std::string_view text) { return std::u16string(text.begin(), text.end()); }

// Writes the file's lines straight in their encoding: the text is never held whole in a second
// form (for a large value in hex, UTF-16 text is some 6 bytes a byte of data).
class Writer {
 public:
  explicit Writer(RegFileEncoding encoding)
      : utf16_(encoding == RegFileEncoding::kUtf16), line_end_(utf16_ ? u"\r\n" : u"\n") {
    if (utf16_) bytes_ = "\xFF\xFE";
  }

  // Past kMaxRegFileBytes the file is too large: nothing more is added.
  void Line(std::u16string_view line) {
    if (Full()) return;
    Append(line);
    Append(line_end_);
  }
  bool Full() const { return bytes_.size() > kMaxRegFileBytes; }

  void Value(const RegFileValue& value) {
    std::u16string line = value.name.empty() ? u"@" : Quoted(value.name);
    line += u'=';
    if (value.remove) {
      Line(line + u"-");
      return;
    }
    if (value.type == REG_SZ) {
      if (const auto plain = PlainStringOfValue(value.data)) {
        Line(line + Quoted(*plain));
        return;
      }
    }
    if (value.type == REG_DWORD && value.data.size() == 4) {
      char hex[16];
      const DWORD number = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) |
                           (static_cast<DWORD>(value.data[3]) << 24);
      std::snprintf(hex, sizeof hex, "dword:%08x", static_cast<unsigned>(number));
      Line(line + Ascii(hex));
      return;
    }
    if (value.type == REG_BINARY) {
      line += u"hex:";
    } else {
      char prefix[24];
      std::snprintf(prefix, sizeof prefix, "hex(%x):", static_cast<unsigned>(value.type));
      line += Ascii(prefix);
    }
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    for (std::size_t i = 0; i < value.data.size() && !Full(); ++i) {
      if (i > 0) {
        line += u',';
        if (line.size() + 2 > kHexLineLimit) {
          line += u'\\';
          Line(line);
          line = u"  ";
        }
      }
      line += kDigits[value.data[i] >> 4];
      line += kDigits[value.data[i] & 0xF];
    }
    Line(line);
  }

  std::string Take() { return std::move(bytes_); }
  void Reserve(std::size_t bytes) { bytes_.reserve(bytes); }

 private:
  void Append(std::u16string_view text) {
    if (!utf16_) {
      bytes_ += text::Utf16ToUtf8(text);
      return;
    }
    for (char16_t unit : text) {
      bytes_ += static_cast<char>(unit & 0xFF);
      bytes_ += static_cast<char>(unit >> 8);
    }
  }

  bool utf16_;
  std::u16string_view line_end_;
  std::string bytes_;
};

// About the size of the file, a little more rather than less, so that its text is not copied each
// time it outgrows its buffer: hex data takes some 3.1 characters a byte.
std::size_t EstimatedSize(const RegFile& file, RegFileEncoding encoding) {
  std::size_t characters = 64;
  for (const auto& key : file.keys) {
    characters += key.root.size() + key.sub_key.size() + 8;
    for (const auto& value : key.values)
      characters += 2 * value.name.size() + 16 + value.data.size() * 13 / 4;
  }
  const std::size_t bytes = encoding == RegFileEncoding::kUtf16 ? 2 * characters : characters;
  return std::min(bytes, kMaxRegFileBytes + 1);
}

}  // namespace

Result<std::string> WriteRegFile(const RegFile& file, RegFileEncoding encoding) {
  for (const auto& key : file.keys) {
    if (!NameCanBeWritten(key.sub_key)) {
      return Result<>(E_INVALIDARG,
                      "the key " + text::Utf16ToUtf8(key.Path()) +
                          " has a name that .reg text cannot hold (a line break or NUL)");
    }
    for (const auto& value : key.values) {
      if (!NameCanBeWritten(value.name)) {
        return Result<>(E_INVALIDARG,
                        "a value of " + text::Utf16ToUtf8(key.Path()) +
                            " has a name that .reg text cannot hold (a line break or NUL)");
      }
    }
  }
  Writer writer(encoding);
  writer.Reserve(EstimatedSize(file, encoding));
  writer.Line(u"Windows Registry Editor Version 5.00");
  for (const auto& key : file.keys) {
    if (writer.Full()) break;
    writer.Line(u"");
    writer.Line((key.remove ? u"[-" : u"[") + key.Path() + u"]");
    for (const auto& value : key.values) writer.Value(value);
  }
  writer.Line(u"");
  if (writer.Full()) {
    return Result<>(E_INVALIDARG,
                    "the file would be larger than " + std::to_string(kMaxRegFileBytes) +
                        " bytes, the most a .reg file may hold (import reads no more)");
  }
  return writer.Take();
}

}  // namespace ctxmgr::registry
