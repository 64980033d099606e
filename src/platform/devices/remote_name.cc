/*
 * Builds the remote name of a network mount and compares such names. The filesystem type picks how
 * a source is cut into server and path: SMB at the first slash after the two leading ones, NFS at
 * a colon. Both ways end in Compose, which trims, checks and joins the parts. The built name keeps
 * the case of the source, so names have to be compared with SameRemoteName and not byte by byte.
 */
#include "platform/devices/remote_name.h"

namespace ctxmgr::devices {
namespace {

char Fold(char c) {
  if (c == '/') return '\\';
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// "\\" server "\" path, with every slash of the path turned into a backslash and the slashes
// around it dropped; nothing when either part is empty.
std::optional<std::string> Compose(std::string_view server, std::string_view path) {
  while (!path.empty() && (path.front() == '/' || path.front() == '\\')) path.remove_prefix(1);
  while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
  if (server.empty() || path.empty()) return std::nullopt;
  // An NFS source such as "a/b:/x" would otherwise give a name whose server reads back as "a".
  if (server.find_first_of("/\\") != std::string_view::npos) return std::nullopt;
  std::string name = "\\\\";
  name.append(server);
  name.push_back('\\');
  for (const char c : path) name.push_back(c == '/' ? '\\' : c);
  return name;
}

std::optional<std::string> SmbRemoteName(std::string_view source) {
  if (source.size() < 2 || (source[0] != '/' && source[0] != '\\') ||
      (source[1] != '/' && source[1] != '\\'))
    return std::nullopt;
  source.remove_prefix(2);
  const std::size_t slash = source.find_first_of("/\\");
  if (slash == std::string_view::npos) return std::nullopt;
  // "///share" arrives here with an empty server, which Compose refuses.
  return Compose(source.substr(0, slash), source.substr(slash + 1));
}

std::optional<std::string> NfsRemoteName(std::string_view source) {
  std::size_t colon;
  // A bracketed IPv6 address has colons of its own, so the cut is the colon right after the
  // bracket: in "[fe80::1]:/srv" the bracket closes at 8 and the colon is at 9.
  if (!source.empty() && source.front() == '[') {
    const std::size_t close = source.find(']');
    if (close == std::string_view::npos || close + 1 >= source.size() || source[close + 1] != ':')
      return std::nullopt;
    colon = close + 1;
  } else {
    colon = source.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
  }
  return Compose(source.substr(0, colon), source.substr(colon + 1));
}

}  // namespace

bool IsNetworkFilesystem(std::string_view fstype) {
  return fstype == "cifs" || fstype == "smb3" || fstype == "nfs" || fstype == "nfs4";
}

std::optional<std::string> RemoteNameOfMount(std::string_view fstype, std::string_view source) {
  if (fstype == "cifs" || fstype == "smb3") return SmbRemoteName(source);
  if (fstype == "nfs" || fstype == "nfs4") return NfsRemoteName(source);
  return std::nullopt;
}

bool SameRemoteName(std::string_view a, std::string_view b) {
  // Folding maps one byte to one byte, so names of different length can't match.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Fold(a[i]) != Fold(b[i])) return false;
  }
  return true;
}

}  // namespace ctxmgr::devices
