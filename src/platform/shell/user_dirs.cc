/*
 * Finds a named user directory by reading the user-dirs file, parsing it line by line and falling
 * back to a table of defaults. UserDirectory ties the steps together: it gets the home and the
 * config directory, reads the file and looks the name up in the parsed map. The parsing functions
 * touch neither files nor the environment, as text and home are passed in.
 */
#include "platform/shell/user_dirs.h"

#include <array>
#include <utility>

#include "platform/files/whole_file.h"
#include "platform/shell/internal/base_directories.h"
#include "platform/shell/internal/home_directory.h"
#include "platform/shell/internal/path_join.h"

namespace ctxmgr::shell {
namespace {

// A user-dirs file is a few hundred bytes; a larger one is not read at all.
constexpr std::size_t kMaxFileBytes = 64 * 1024;

// '\r' counts as a blank, so lines ending in CRLF parse like the others.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Reads a double-quoted value whose backslashes escape the next character; false when the
// closing quote is missing or something other than blanks or a comment follows it.
bool ReadQuoted(std::string_view s, std::string* out) {
  if (s.empty() || s.front() != '"') return false;
  std::size_t i = 1;
  for (; i < s.size() && s[i] != '"'; ++i) {
    // Stepping over the backslash keeps an escaped quote from ending the value: \" adds a plain
    // quote.
    if (s[i] == '\\' && i + 1 < s.size()) ++i;
    // Tested after the escape step, so an escaped NUL is refused too; it would cut the path short
    // as a C string.
    if (s[i] == '\0') return false;
    out->push_back(s[i]);
  }
  if (i >= s.size()) return false;
  const std::string_view rest = TrimBlanks(s.substr(i + 1));
  return rest.empty() || rest.front() == '#';
}

// One "XDG_<NAME>_DIR=<value>" line; false for anything else.
bool ParseLine(std::string_view line, std::string_view home, std::string* name, std::string* path) {
  line = TrimBlanks(line);
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return false;
  const std::string_view key = TrimBlanks(line.substr(0, equals));
  constexpr std::string_view kPrefix = "XDG_";
  constexpr std::string_view kSuffix = "_DIR";
  // The name must have at least one character. The length test also stops prefix and suffix from
  // sharing an underscore, as they would in "XDG_DIR".
  if (key.size() <= kPrefix.size() + kSuffix.size() || !key.starts_with(kPrefix) ||
      !key.ends_with(kSuffix)) {
    return false;
  }
  std::string value;
  if (!ReadQuoted(TrimBlanks(line.substr(equals + 1)), &value)) return false;
  constexpr std::string_view kHome = "$HOME";
  // "$HOME" must be the whole value or be followed by a slash, so "$HOMEX/Pictures" is not
  // expanded and then fails as relative.
  if (value.starts_with(kHome) && (value.size() == kHome.size() || value[kHome.size()] == '/')) {
    if (home.empty()) return false;
    value = std::string(home) + value.substr(kHome.size());
  } else if (!value.starts_with('/')) {
    return false;
  }
  *name = key.substr(kPrefix.size(), key.size() - kPrefix.size() - kSuffix.size());
  *path = WithoutTrailingSlashes(std::move(value));
  return true;
}

}  // namespace

UserDirs ParseUserDirs(std::string_view text, std::string_view home) {
  UserDirs dirs;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // The last line may lack a newline; the text then becomes empty and the loop ends.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    std::string name;
    std::string path;
    if (ParseLine(line, home, &name, &path)) {
      dirs.insert_or_assign(std::move(name), std::move(path));
    }
  }
  return dirs;
}

std::string DefaultUserDirectory(std::string_view name, std::string_view home) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kDefaults = {{
      {"DESKTOP", "Desktop"},
      {"DOCUMENTS", "Documents"},
      {"DOWNLOAD", "Downloads"},
      {"MUSIC", "Music"},
      {"PICTURES", "Pictures"},
      {"PUBLICSHARE", "Public"},
      {"TEMPLATES", "Templates"},
      {"VIDEOS", "Videos"},
  }};
  if (home.empty()) return {};
  // With home "/h", "DOWNLOAD" gives "/h/Downloads"; names are compared with case.
  for (const auto& [key, folder] : kDefaults) {
    if (key == name) return JoinPath(home, folder);
  }
  return std::string(home);
}

std::string UserDirectory(std::string_view name) {
  const std::string home = HomeDirectory();
  if (home.empty()) return {};
  const std::string config = ConfigHome();
  if (!config.empty()) {
    // A file that cannot be read leaves the defaults.
    const Result<std::string> file =
        files::ReadWholeFile(config + "/user-dirs.dirs", kMaxFileBytes);
    const UserDirs dirs = ParseUserDirs(file.ok() ? *file : std::string(), home);
    // The map's std::less<> lets a string_view be looked up without building a string.
    if (const auto found = dirs.find(name); found != dirs.end()) return found->second;
  }
  return DefaultUserDirectory(name, home);
}

}  // namespace ctxmgr::shell
