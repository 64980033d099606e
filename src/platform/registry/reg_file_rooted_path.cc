/*
 * Turns a key path as a user types it, such as HKLM\Software, into the root's long name, its
 * number and the path below it, and maps a root's number back to its long name. Both directions
 * read the same table, so a root added there is known to each. Parsing first settles the root,
 * then checks the remaining names one by one; it is purely textual and does not consult the store.
 */
#include "platform/registry/reg_file_rooted_path.h"

#include "platform/registry/registry.h"

namespace ctxmgr::registry {
namespace {

struct RootName {
  std::u16string_view longName;
  std::u16string_view shortName;
  std::uint32_t value;
};

constexpr RootName kRoots[] = {
    {u"HKEY_CLASSES_ROOT", u"HKCR", kRootValueClassesRoot},
    {u"HKEY_CURRENT_USER", u"HKCU", kRootValueCurrentUser},
    {u"HKEY_LOCAL_MACHINE", u"HKLM", kRootValueLocalMachine},
    {u"HKEY_USERS", u"HKU", kRootValueUsers},
    {u"HKEY_CURRENT_CONFIG", u"HKCC", kRootValueCurrentConfig},
};

// Folds a to z only and leaves other characters alone, which is enough because the root names are
// plain ASCII.
char16_t AsciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c; }

bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

}  // namespace

// `problem` is written only on failure and must then point to a string. Names below the root keep
// the caller's spelling, while a short root name is replaced by the long one.
std::optional<RootedPath> ParseRootedPath(std::u16string_view path, std::string* problem) {
  const auto slash = path.find(u'\\');
  const std::u16string_view rootText = path.substr(0, slash);
  const RootName* root = nullptr;
  for (const auto& candidate : kRoots) {
    if (EqualsIgnoringAsciiCase(rootText, candidate.longName) ||
        EqualsIgnoringAsciiCase(rootText, candidate.shortName)) {
      root = &candidate;
    }
  }
  if (root == nullptr) {
    *problem = "the key path does not begin with a root key (HKEY_LOCAL_MACHINE, HKLM, ...)";
    return std::nullopt;
  }
  std::u16string_view rest = slash == std::u16string_view::npos ? u"" : path.substr(slash + 1);
  if (!rest.empty() && rest.back() == u'\\') rest.remove_suffix(1);
  // HKLM followed by two backslashes also ends up with an empty rest here, and the loop below
  // would skip it, so the extra length of `path` tells it apart from HKLM\.
  if (slash != std::u16string_view::npos && rest.empty() && path.size() > slash + 1) {
    *problem = "the key path has an empty key name";
    return std::nullopt;
  }
  std::size_t start = 0;
  // The bound includes rest.size() so that a backslash still left at the end is seen as an empty
  // name: for "A\" the second round has start = end = 2.
  while (!rest.empty() && start <= rest.size()) {
    const auto end = std::min(rest.find(u'\\', start), rest.size());
    if (end == start) {
      *problem = "the key path has an empty key name (a doubled or trailing backslash)";
      return std::nullopt;
    }
    // Length is counted in UTF-16 units, so a character outside the basic plane counts as two.
    if (end - start > kMaxKeyNameChars) {
      *problem = "a key name in the path is longer than 255 characters";
      return std::nullopt;
    }
    start = end + 1;
  }
  return RootedPath{std::u16string(root->longName), root->value, std::u16string(rest)};
}

// An unknown number gives an empty view. Otherwise the view refers to a string literal and stays
// valid after the call.
std::u16string_view RootLongName(std::uint32_t rootValue) {
  for (const auto& root : kRoots) {
    if (root.value == rootValue) return root.longName;
  }
  return {};
}

}  // namespace ctxmgr::registry
