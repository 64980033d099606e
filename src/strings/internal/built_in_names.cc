/*
 * Resolves a built-in place-holder name to a path. LookupBuiltInName first tries a name that
 * starts with a digit as a folder number, then compares the name with a fixed table. Both ways end
 * in a folder or directory query whose UTF-8 answer goes through BuiltInPathText. An empty string
 * means "not resolved" at every step, and no state is kept between calls.
 */
#include "strings/internal/built_in_names.h"

#include <array>
#include <optional>

#include "platform/shell/csidl.h"
#include "platform/shell/folder_path.h"
#include "platform/shell/system_directories.h"
#include "platform/text/utf.h"

namespace ctxmgr {
namespace {

// Folder numbers are 16 bits with their flags; a larger number names no folder.
constexpr std::uint32_t kLargestFolderNumber = 0xFFFF;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The -1 for any other character lets the parsing loop use this one call as its stop test.
int HexDigitValue(char16_t c) {
  if (IsDigit(c)) return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

enum class Source { kFolder, kWindows, kSystem };

// `folder` is read only when `source` is kFolder; the other rows leave it 0.
struct BuiltInName {
  std::u16string_view name;
  Source source;
  int folder;
};

// In the order they are compared.
constexpr std::array<BuiltInName, 7> kBuiltInNames = {{
    {u"WindowsRootDir", Source::kWindows, 0},
    {u"WindowsSystemDir", Source::kSystem, 0},
    {u"Personal", Source::kFolder, CSIDL_PERSONAL},
    {u"LocalAppDataDir", Source::kFolder, CSIDL_LOCAL_APPDATA},
    {u"SharedAppDataDir", Source::kFolder, CSIDL_COMMON_APPDATA},
    {u"ImagesDir", Source::kFolder, CSIDL_MYPICTURES},
    {u"My Pictures", Source::kFolder, CSIDL_MYPICTURES},
}};

std::u16string FolderText(std::uint32_t number) {
  // The create flag is added to the number, as the platform is asked.
  const std::uint32_t asked = number + static_cast<std::uint32_t>(CSIDL_FLAG_CREATE);
  // The limit is tested with the flag already added, so a number that carries the flag's bit
  // itself is refused: 0x8027 + 0x8000 = 0x10027, above 0xFFFF.
  if (number == 0 || asked > kLargestFolderNumber) return {};
  const std::optional<std::string> path = shell::SpecialFolderPath(static_cast<int>(asked));
  return path ? BuiltInPathText(*path) : std::u16string();
}

}  // namespace

std::uint32_t FolderNumberOfName(std::u16string_view name) {
  std::uint64_t number = 0;
  if (name.size() >= 2 && name[0] == u'0' && (name[1] == u'x' || name[1] == u'X')) {
    // Stopping at index 10 leaves at most eight digits after the prefix, so the value fits 32 bits
    // and can be range-checked once, after the loop.
    for (std::size_t i = 2; i < name.size() && i < 10 && HexDigitValue(name[i]) >= 0; ++i) {
      number = number * 16 + static_cast<std::uint64_t>(HexDigitValue(name[i]));
    }
  } else {
    for (std::size_t i = 0; i < name.size() && IsDigit(name[i]); ++i) {
      number = number * 10 + static_cast<std::uint64_t>(name[i] - u'0');
      // Decimal digits have no count limit, so the check sits inside the loop; without it a long
      // run of digits would overflow `number` and could wrap to a valid folder.
      if (number > kLargestFolderNumber) return 0;
    }
  }
  return number > kLargestFolderNumber ? 0 : static_cast<std::uint32_t>(number);
}

std::u16string BuiltInPathText(std::string_view path) {
  std::u16string text;
  for (char16_t c : text::Utf8ToUtf16(path)) {
    text.push_back(c);
    if (c == u'$') text.push_back(u'$');
  }
  std::size_t cut = text::Utf16CutLength(text, kMaxBuiltInPathLength);
  // Count the signs before the cut: an odd count means the cut splits a doubled sign.
  std::size_t signs = 0;
  while (signs < cut && text[cut - 1 - signs] == u'$') ++signs;
  // With 258 letters and one dollar sign the doubled text has 260 units; the cut at 259 leaves a
  // single sign, so the length drops to 258.
  if (signs % 2 != 0) --cut;
  text.resize(cut);
  return text;
}

std::u16string LookupBuiltInName(std::u16string_view name) {
  if (!name.empty() && IsDigit(name[0])) {
    // A number without a folder falls through to the table, where no name starts with a digit, so
    // the result is empty.
    if (std::u16string folder = FolderText(FolderNumberOfName(name)); !folder.empty()) {
      return folder;
    }
  }
  for (const BuiltInName& built_in : kBuiltInNames) {
    if (built_in.name != name) continue;
    switch (built_in.source) {
      case Source::kWindows:
        return BuiltInPathText(shell::WindowsDirectory());
      case Source::kSystem:
        return BuiltInPathText(shell::SystemDirectory());
      case Source::kFolder:
        return FolderText(static_cast<std::uint32_t>(built_in.folder));
    }
  }
  return {};
}

}  // namespace ctxmgr
