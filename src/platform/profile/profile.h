// The private-profile (INI) functions, 8-bit, as the system calls them: read a string with a
// default, read a number with a default, write a string. Section and key names compare ignoring
// ASCII case; blanks around names and values are dropped; a missing file, section or key gives
// the default; a write replaces the key's text in place, adds a new key at the end of its section
// and a new section at the end of the file, keeps every other line, and replaces the file
// atomically under a lock. docs/profile.md lists every rule, and where ours differ from the
// platform's and why. File names may separate components with "\" or "/".
//
// Each call reads the file afresh, or inside a ProfileBatch (profile_batch.h) answers from the
// batch's parse. Every call leaves its result code in profile::LastError().
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/types.h"

namespace ctxmgr {

// Copies the value, or the default, cut to `size` - 1 bytes (never inside a UTF-8 sequence) and
// a NUL, into `buffer`, and returns the bytes copied; size 0 leaves the buffer alone. A null key
// lists the section's keys, a null section the file's sections: each name with its NUL and one
// more NUL at the end. A null default is "".
DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* default_value,
                               char* buffer, DWORD size, const char* file_name);

// The key's value read as a number: blanks, one sign, then "0x" and hexadecimal digits or
// decimal digits up to the first other character (none: 0). A missing key gives the default.
UINT GetPrivateProfileIntA(const char* section, const char* key, INT default_value,
                           const char* file_name);

// TRUE when the value is written (or already was the key's value). A null section, key or value
// is refused, as are line breaks in any of them: nothing is ever deleted and no write can split
// a line. Inside a ProfileBatch the file is written when the batch ends.
BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const char* file_name);

}  // namespace ctxmgr

namespace ctxmgr::profile {

// The whole value of a key, with no buffer to cut it: nothing when the file, section or key is
// missing.
std::optional<std::string> ReadProfileString(std::string_view section, std::string_view key,
                                             std::string_view file_name);

// Why a caller's file name cannot serve as a profile file, before any call reads or writes it,
// for a tool to tell its user instead of reading defaults from it: kErrorSuccess; for reading,
// kErrorFileNotFound when nothing is there; kErrorPathNotFound when the folder of a file to
// write is missing; kErrorAccessDenied when the name (after its symlinks) is not a regular file;
// kErrorCantResolveFilename for a symlink loop. A missing file is fine for writing.
DWORD ProfileFileProblem(std::string_view file_name, bool writing);

// True when the file the name gives (symlinks followed) is a regular file that opens for
// reading; it is opened without blocking and closed again, nothing is read.
bool CanOpenProfileFileForReading(std::string_view file_name);

}  // namespace ctxmgr::profile
