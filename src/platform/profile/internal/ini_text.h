// The text of one INI file, parsed once and kept line by line, so that a change touches only its
// own line and every other byte of the file (comments, unknown lines, line ends, a byte-order
// mark) is written back as it was. Lookups and changes cost about the same whatever the size of
// the file: sections and keys are found through hash indexes, and lines sit in a list so that a
// key added to a section in the middle of the file moves nothing. The reading rules are the
// platform's where the system's files depend on them; docs/profile.md lists them.
#pragma once

#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ctxmgr::profile {

class IniText {
 public:
  IniText() = default;
  IniText(const IniText&) = delete;
  IniText& operator=(const IniText&) = delete;
  // Moving keeps every line where it is, so the indexes stay valid.
  IniText(IniText&&) = default;
  IniText& operator=(IniText&&) = default;

  static IniText Parse(std::string_view content);
  std::string Render() const;

  // The trimmed value of the first `key` in the first section named `section` (names compared
  // ignoring ASCII case, blanks around them dropped), or nothing.
  std::optional<std::string_view> Find(std::string_view section, std::string_view key) const;

  // The headers of every section in file order, duplicates included (keys above the first header
  // belong to no listed section); the keys of the first section named `section`, in file order.
  std::vector<std::string_view> SectionNames() const;
  std::vector<std::string_view> KeyNames(std::string_view section) const;

  // Sets `key` of `section` to `value`: replaces the first such key's line in place, or adds the
  // key after the last non-blank line of the section, or adds the section at the end of the
  // file. Returns false when the text already held this value (nothing changed). The caller has
  // checked the names and the value with CheckWrite.
  bool Set(std::string_view section, std::string_view key, std::string_view value);

  bool empty() const { return lines_.empty() && !byte_order_mark_; }

 private:
  enum class LineKind { kOther, kHeader, kKey };
  enum class LineEnd { kNone, kLf, kCrLf, kCr };
  struct Line {
    std::string text;  // as in the file, without its line end
    LineEnd end = LineEnd::kNone;
    LineKind kind = LineKind::kOther;
  };
  using LineIterator = std::list<Line>::iterator;
  struct Section {
    std::string name;            // trimmed, as spelled in the file
    bool has_header = false;     // false for the keys above the first header
    LineIterator header;         // when has_header
    LineIterator last_nonblank;  // where a new key goes after; the header when there is none
    // Folded key name → its first line in this section.
    std::unordered_map<std::string, LineIterator> keys;
  };

  void AddLine(std::string_view text, LineEnd end);
  Section& OpenSection(std::string name, bool has_header, LineIterator line);
  const Section* FindSection(std::string_view section) const;
  LineEnd NewLineEnd() const;

  std::list<Line> lines_;
  bool byte_order_mark_ = false;
  LineEnd first_end_ = LineEnd::kNone;  // the file's own line end, used for added lines
  std::vector<Section> sections_;       // in file order, duplicates included
  // Folded section name → index of its first section in sections_.
  std::unordered_map<std::string, std::size_t> first_section_;
};

// Whether a write of these names and this value can be read back as written: a null section,
// key or value, a line break in any of them, an empty key, or a key that the reader would take
// for something else ("=" inside, "[" or ";" first) is refused.
bool CheckWrite(const char* section, const char* key, const char* value);

// Blanks around INI names and values: space, tab, CR, LF, VT and FF.
std::string_view TrimBlanks(std::string_view text);

}  // namespace ctxmgr::profile
