/*
 * Splits a key path at its first backslash into a root, looked up by long or short name without
 * regard to ASCII case, and a subkey path whose names are checked one by one. The result carries
 * the long name and value of the root whichever spelling was given, while the subkey keeps its
 * case. Errors carry no line here; the .reg parser adds it.
 */
#include "platform/reg_file/reg_file_rooted_path.h"

#include "platform/registry/predefined_roots.h"
#include "platform/registry/registry.h"

namespace ctxmgr::registry {
namespace {

char16_t AsciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c; }

bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

Result<> Refused(std::string reason) { return {E_INVALIDARG, std::move(reason)}; }

}  // namespace

Result<RootedPath> ParseRootedPath(std::u16string_view path) {
  const auto slash = path.find(u'\\');
  const std::u16string_view root_text = path.substr(0, slash);
  const PredefinedRoot* root = nullptr;
  for (const auto& candidate : kPredefinedRoots) {
    if (EqualsIgnoringAsciiCase(root_text, candidate.long_name) ||
        EqualsIgnoringAsciiCase(root_text, candidate.short_name)) {
      root = &candidate;
    }
  }
  if (root == nullptr) {
    return Refused("the key path does not begin with a root key (HKEY_LOCAL_MACHINE, HKLM, ...)");
  }
  std::u16string_view rest = slash == std::u16string_view::npos ? u"" : path.substr(slash + 1);
  if (!rest.empty() && rest.back() == u'\\') rest.remove_suffix(1);
  if (slash != std::u16string_view::npos && rest.empty() && path.size() > slash + 1) {
    return Refused("the key path has an empty key name");
  }
  std::size_t start = 0;
  std::size_t names = 0;
  while (!rest.empty() && start <= rest.size()) {
    if (++names > kMaxKeyDepth) {
      return Refused("the key path is more than 512 keys deep");
    }
    const auto end = std::min(rest.find(u'\\', start), rest.size());
    if (end == start) {
      return Refused("the key path has an empty key name (a doubled or trailing backslash)");
    }
    if (end - start > kMaxKeyNameChars) {
      return Refused("a key name in the path is longer than 255 characters");
    }
    start = end + 1;
  }
  return RootedPath{std::u16string(root->long_name), root->value, std::u16string(rest)};
}

// A value that is no predefined root gives an empty view.
std::u16string_view RootLongName(std::uint32_t root_value) {
  const PredefinedRoot* root = FindPredefinedRoot(root_value);
  return root != nullptr ? root->long_name : std::u16string_view{};
}

}  // namespace ctxmgr::registry
