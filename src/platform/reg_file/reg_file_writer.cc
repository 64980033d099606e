#include "platform/reg_file/reg_file_writer.h"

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

class Writer {
 public:
  explicit Writer(std::u16string_view lineEnd) : lineEnd_(lineEnd) {}

  // Past kMaxRegFileBytes units the text is too large in either encoding: nothing more is added.
  void Line(std::u16string_view line) {
    if (Full()) return;
    text_ += line;
    text_ += lineEnd_;
  }
  bool Full() const { return text_.size() > kMaxRegFileBytes; }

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
    for (std::size_t i = 0; i < value.data.size(); ++i) {
      if (i > 0) {
        line += u',';
        if (line.size() + 2 > kHexLineLimit) {
          Line(line + u"\\");
          line = u"  ";
        }
      }
      line += Ascii(HexByteList({value.data[i]}, ""));
    }
    Line(line);
  }

  const std::u16string& text() const { return text_; }

 private:
  std::u16string_view lineEnd_;
  std::u16string text_;
};

}  // namespace

bool WriteRegFile(const RegFile& file, RegFileEncoding encoding, std::string* bytes,
                  std::string* problem) {
  for (const auto& key : file.keys) {
    if (!NameCanBeWritten(key.subKey)) {
      *problem = "the key " + text::Utf16ToUtf8(key.Path()) +
                 " has a name that .reg text cannot hold (a line break or NUL)";
      return false;
    }
    for (const auto& value : key.values) {
      if (!NameCanBeWritten(value.name)) {
        *problem = "a value of " + text::Utf16ToUtf8(key.Path()) +
                   " has a name that .reg text cannot hold (a line break or NUL)";
        return false;
      }
    }
  }
  Writer writer(encoding == RegFileEncoding::kUtf16 ? u"\r\n" : u"\n");
  writer.Line(u"Windows Registry Editor Version 5.00");
  for (const auto& key : file.keys) {
    if (writer.Full()) break;
    writer.Line(u"");
    writer.Line((key.remove ? u"[-" : u"[") + key.Path() + u"]");
    for (const auto& value : key.values) writer.Value(value);
  }
  writer.Line(u"");
  std::string encoded;
  if (!writer.Full()) {
    if (encoding == RegFileEncoding::kUtf8) {
      encoded = text::Utf16ToUtf8(writer.text());
    } else {
      encoded.reserve(2 + writer.text().size() * 2);
      encoded = "\xFF\xFE";
      for (char16_t unit : writer.text()) {
        encoded += static_cast<char>(unit & 0xFF);
        encoded += static_cast<char>(unit >> 8);
      }
    }
  }
  if (writer.Full() || encoded.size() > kMaxRegFileBytes) {
    *problem = "the file would be larger than " + std::to_string(kMaxRegFileBytes) +
               " bytes, the most a .reg file may hold (import reads no more)";
    return false;
  }
  *bytes = std::move(encoded);
  return true;
}

}  // namespace ctxmgr::registry
