/*
 * Detects the encoding from the first bytes, splits the text at line feeds and yields each line as
 * UTF-16. UTF-16 input is assembled into units before it is split, while UTF-8 input is split
 * first and converted line by line, so that a bad sequence can be reported with its line. The
 * first line that fails a check ends the decoding, and no lines are returned.
 */
#include "platform/reg_file/reg_file_lines.h"

#include "platform/reg_file/reg_file_bytes.h"
#include "platform/text/utf.h"

namespace ctxmgr::registry {
namespace {

Result<> Malformed(std::size_t line, std::string message) {
  return {E_INVALIDARG, std::move(message), line};
}

// Splits on LF and drops one CR before each break.
template <typename Char>
std::vector<std::basic_string_view<Char>> SplitLines(std::basic_string_view<Char> text) {
  std::vector<std::basic_string_view<Char>> lines;
  std::size_t start = 0;
  for (;;) {
    const auto end = text.find(Char('\n'), start);
    auto line = text.substr(start, end == text.npos ? text.npos : end - start);
    if (!line.empty() && line.back() == Char('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == text.npos) break;
    start = end + 1;
  }
  return lines;
}

Result<> CheckLine(std::u16string_view line, std::size_t number) {
  if (line.find(u'\0') != line.npos) return Malformed(number, "the line holds a NUL character");
  // A carriage return that does not end a line could never be written back as it was.
  if (line.find(u'\r') != line.npos) {
    return Malformed(number, "the line holds a carriage return that does not end it");
  }
  if (!IsWellFormedUtf16(line)) return Malformed(number, "the line holds an unpaired surrogate");
  return {};
}

}  // namespace

Result<std::vector<std::u16string>> DecodeRegFileLines(std::string_view bytes) {
  std::vector<std::u16string> lines;
  if (bytes.starts_with("\xFE\xFF")) {
    return Malformed(1, "UTF-16 big-endian text is not read; use UTF-16LE or UTF-8");
  }
  if (bytes.starts_with("\xFF\xFE")) {
    bytes.remove_prefix(2);
    if (bytes.size() % 2 != 0) return Malformed(1, "the UTF-16 text has an odd number of bytes");
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
      // Without the casts a byte of 0x80 or more would be sign-extended where char is signed and
      // would spoil the other half of the unit.
      units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                       (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    }
    for (const auto line : SplitLines(std::u16string_view(units))) {
      if (Result<> checked = CheckLine(line, lines.size() + 1); !checked.ok()) return checked;
      lines.emplace_back(line);
    }
    return lines;
  }
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  // A line feed byte does not occur inside a multi-byte UTF-8 sequence, so splitting the raw bytes
  // cannot cut a character in half.
  for (const auto line : SplitLines(bytes)) {
    std::u16string wide = text::Utf8ToUtf16(line);
    // The converter turns bad sequences into U+FFFD; valid text is the text that survives a
    // round trip unchanged.
    if (text::Utf16ToUtf8(wide) != line) {
      return Malformed(lines.size() + 1, "the line is not valid UTF-8 text");
    }
    if (Result<> checked = CheckLine(wide, lines.size() + 1); !checked.ok()) return checked;
    lines.push_back(std::move(wide));
  }
  return lines;
}

}  // namespace ctxmgr::registry
