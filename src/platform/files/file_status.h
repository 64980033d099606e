// What a file's inode says about who may change it: its kind, permission bits and owner, read
// without following a final symbolic link, and the names of users for reports.
#pragma once

#include <cstdio>
#include <string>

#include "platform/base/result.h"

namespace ctxmgr::files {

struct FileStatus {
  bool directory = false;
  bool symbolic_link = false;
  unsigned mode = 0;  // the permission bits, with set-user, set-group and sticky
  unsigned owner = 0;
  unsigned group = 0;
};

// A failed look is the file rule's (file_error.h): ERROR_FILE_NOT_FOUND where there is nothing.
Result<FileStatus> StatusOfPath(const std::string& path);

// The user's login name, or the number when the password database does not know it.
std::string UserName(unsigned uid);

// Whether `stream` writes to a terminal.
bool IsTerminal(std::FILE* stream);

// This process's effective user.
unsigned EffectiveUser();

}  // namespace ctxmgr::files
