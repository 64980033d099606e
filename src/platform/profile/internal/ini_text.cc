/*
 * Splits INI text into a list of lines with hash indexes over it, and joins the list back into
 * text. Parse cuts the content at its line ends and passes each line to AddLine, which classifies
 * it and records sections, keys and the place for a new key. Find answers from the indexes, while
 * Set edits or inserts single lines and must update the indexes in the same step, because nothing
 * is parsed again. The indexes hold list iterators, which stay valid because lines are inserted
 * but never erased. Render gives back the parsed bytes exactly when nothing was set.
 */
#include "platform/profile/internal/ini_text.h"

#include <cstring>
#include <iterator>
#include <utility>

#include "platform/text/ascii_case.h"

namespace ctxmgr::profile {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kBlanks = " \t\r\n\v\f";

// Index entries and lookups both pass through here, so " Sect " and "sECT" meet as "sect".
std::string Folded(std::string_view name) {
  std::string folded(TrimBlanks(name));
  for (char& c : folded) c = text::AsciiLower(c);
  return folded;
}

// Indexed by the numeric value of LineEnd, so the table must keep that enum's order; it takes an
// int because the enum is private to IniText.
std::string_view EndText(int end) {
  static constexpr std::string_view kTexts[] = {"", "\n", "\r\n", "\r"};
  return kTexts[end];
}

// The key of a key line: the trimmed text before its first "=".
std::string_view KeyOf(std::string_view line) { return TrimBlanks(line.substr(0, line.find('='))); }
// Expects a line with "=", which holds for kKey lines; without one, npos + 1 wraps to 0 and the
// whole line would come back.
std::string_view ValueOf(std::string_view line) {
  return TrimBlanks(line.substr(line.find('=') + 1));
}

bool HoldsLineBreak(const char* text) { return std::strpbrk(text, "\r\n") != nullptr; }

}  // namespace

std::string_view TrimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(kBlanks);
  // Text of blanks alone must leave here, since substr with npos as its start throws.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool CheckWrite(const char* section, const char* key, const char* value) {
  if (section == nullptr || key == nullptr || value == nullptr) return false;
  if (HoldsLineBreak(section) || HoldsLineBreak(key) || HoldsLineBreak(value)) return false;
  // Judged after trimming, as Set trims too. A key "a=b" with value "v" would be written as
  // "a=b=v" and read back as key "a" with value "b=v".
  const std::string_view name = TrimBlanks(key);
  return !name.empty() && name.find('=') == std::string_view::npos && name.front() != '[' &&
         name.front() != ';';
}

IniText IniText::Parse(std::string_view content) {
  IniText ini;
  if (content.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    ini.byte_order_mark_ = true;
    content.remove_prefix(kByteOrderMark.size());
  }
  // Content that ends with a line end adds no empty line after it, so only the last line can carry
  // kNone.
  while (!content.empty()) {
    const auto stop = content.find_first_of("\r\n");
    if (stop == std::string_view::npos) {
      ini.AddLine(content, LineEnd::kNone);
      break;
    }
    LineEnd end = LineEnd::kLf;
    std::size_t length = 1;
    if (content[stop] == '\r') {
      const bool pair = stop + 1 < content.size() && content[stop + 1] == '\n';
      end = pair ? LineEnd::kCrLf : LineEnd::kCr;
      length = pair ? 2 : 1;
    }
    ini.AddLine(content.substr(0, stop), end);
    content.remove_prefix(stop + length);
  }
  return ini;
}

void IniText::AddLine(std::string_view text, LineEnd end) {
  if (first_end_ == LineEnd::kNone) first_end_ = end;
  const LineIterator line = lines_.insert(lines_.end(), Line{std::string(text), end});
  const std::string_view trimmed = TrimBlanks(text);
  if (trimmed.empty()) return;
  if (trimmed.front() == '[') {
    // The name ends at the last "]" of the line; a header without one is no header.
    const auto close = trimmed.rfind(']');
    if (close != std::string_view::npos && close > 0) {
      line->kind = LineKind::kHeader;
      // For "[x]y]" the last "]" is at 4, so the name is the 3 characters "x]y"; text after that
      // bracket is ignored.
      OpenSection(std::string(TrimBlanks(trimmed.substr(1, close - 1))), true, line);
      return;
    }
  } else if (trimmed.front() != ';' && trimmed.find('=') != std::string_view::npos) {
    line->kind = LineKind::kKey;
    // Only a key line opens the nameless section; comments or unknown lines above the first header
    // do not.
    if (sections_.empty()) OpenSection(std::string(), false, line);
    // emplace leaves an existing entry alone, so with "k=1" and then "K=2" the index keeps
    // pointing at "k=1".
    sections_.back().keys.emplace(Folded(KeyOf(trimmed)), line);
  }
  // Comments and unknown lines count here, so a new key lands below them; blank lines returned
  // earlier and do not.
  if (!sections_.empty()) sections_.back().last_nonblank = line;
}

IniText::Section& IniText::OpenSection(std::string name, bool has_header, LineIterator line) {
  // Must run before emplace_back, while size() is still the new section's index, and before the
  // name is moved away. A repeated name keeps its first index.
  first_section_.emplace(Folded(name), sections_.size());
  Section& section = sections_.emplace_back();
  section.name = std::move(name);
  section.has_header = has_header;
  section.header = line;
  section.last_nonblank = line;
  return section;
}

const IniText::Section* IniText::FindSection(std::string_view section) const {
  const auto found = first_section_.find(Folded(section));
  return found == first_section_.end() ? nullptr : &sections_[found->second];
}

IniText::LineEnd IniText::NewLineEnd() const {
  return first_end_ == LineEnd::kNone ? LineEnd::kLf : first_end_;
}

std::string IniText::Render() const {
  std::size_t size = byte_order_mark_ ? kByteOrderMark.size() : 0;
  for (const Line& line : lines_) size += line.text.size() + 2;
  std::string content;
  content.reserve(size);
  if (byte_order_mark_) content += kByteOrderMark;
  for (const Line& line : lines_) {
    content += line.text;
    content += EndText(static_cast<int>(line.end));
  }
  return content;
}

std::optional<std::string_view> IniText::Find(std::string_view section,
                                              std::string_view key) const {
  const Section* found = FindSection(section);
  if (found == nullptr) return std::nullopt;
  const auto line = found->keys.find(Folded(key));
  if (line == found->keys.end()) return std::nullopt;
  return ValueOf(line->second->text);
}

std::vector<std::string_view> IniText::SectionNames() const {
  std::vector<std::string_view> names;
  for (const Section& section : sections_) {
    if (section.has_header) names.push_back(section.name);
  }
  return names;
}

std::vector<std::string_view> IniText::KeyNames(std::string_view section) const {
  std::vector<std::string_view> names;
  const Section* found = FindSection(section);
  if (found == nullptr) return names;
  // A header line is stepped over, but a section without one starts at its first key, which must
  // be listed.
  auto line = found->has_header ? std::next(found->header) : found->header;
  for (; line != lines_.end() && line->kind != LineKind::kHeader; ++line) {
    if (line->kind == LineKind::kKey) names.push_back(KeyOf(line->text));
  }
  return names;
}

bool IniText::Set(std::string_view section, std::string_view key, std::string_view value) {
  section = TrimBlanks(section);
  key = TrimBlanks(key);
  const LineEnd new_end = NewLineEnd();
  if (const Section* const_found = FindSection(section); const_found != nullptr) {
    Section& found = sections_[static_cast<std::size_t>(const_found - sections_.data())];
    if (const auto line = found.keys.find(Folded(key)); line != found.keys.end()) {
      // Both sides are compared trimmed, so a value differing only in outer blanks counts as
      // unchanged.
      if (ValueOf(line->second->text) == TrimBlanks(value)) return false;
      // The key keeps the spelling the file gave it; blanks around "=" are dropped.
      line->second->text = std::string(KeyOf(line->second->text)) + "=" + std::string(value);
      return true;
    }
    // Without this, adding "k=v" to "[S]\na=1" would run both together as "a=1k=v".
    if (found.last_nonblank->end == LineEnd::kNone) found.last_nonblank->end = new_end;
    const LineIterator line =
        lines_.insert(std::next(found.last_nonblank),
                      Line{std::string(key) + "=" + std::string(value), new_end, LineKind::kKey});
    found.keys.emplace(Folded(key), line);
    // Moves the insertion point on, so keys added one after another keep the order of the calls.
    found.last_nonblank = line;
    return true;
  }
  // A new section goes at the end, set off from the text before it by one blank line.
  if (!lines_.empty()) {
    if (lines_.back().end == LineEnd::kNone) lines_.back().end = new_end;
    if (!TrimBlanks(lines_.back().text).empty()) lines_.push_back(Line{std::string(), new_end});
  }
  std::string header_text = "[";  // appended, not "[" + text: gcc 12 misreads that at -O3
  header_text.append(section).append("]");
  const LineIterator header =
      lines_.insert(lines_.end(), Line{std::move(header_text), new_end, LineKind::kHeader});
  // The reference holds only until another section is opened, since growing the vector may move
  // its elements.
  Section& added = OpenSection(std::string(section), true, header);
  const LineIterator line = lines_.insert(
      lines_.end(), Line{std::string(key) + "=" + std::string(value), new_end, LineKind::kKey});
  added.keys.emplace(Folded(key), line);
  added.last_nonblank = line;
  if (first_end_ == LineEnd::kNone) first_end_ = new_end;
  return true;
}

}  // namespace ctxmgr::profile
