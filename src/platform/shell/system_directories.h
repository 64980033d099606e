// The platform's Windows directory and system directory on this system. The Windows directory
// is a machine setting kept where the platform keeps it, the registry value "SystemRoot" under
// HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion; without one it is /usr, the tree that
// holds the operating system's own installed files. The system directory is its library folder,
// the Windows directory + "/lib" (/usr/lib by default), where shared components live.
#pragma once

#include <string>

namespace ctxmgr::shell {

inline constexpr char16_t kSystemRootKey[] = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
inline constexpr char16_t kSystemRootValue[] = u"SystemRoot";
inline constexpr char kDefaultWindowsDirectory[] = "/usr";
inline constexpr char kSystemDirectoryBelowRoot[] = "lib";

// "SystemRoot" when it holds an absolute path (REG_SZ or REG_EXPAND_SZ, taken as it stands),
// else the default. Never empty.
std::string WindowsDirectory();
std::string SystemDirectory();

}  // namespace ctxmgr::shell
