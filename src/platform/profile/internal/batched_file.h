// What an open ProfileBatch holds for one file, for the profile functions that read and write
// through it.
#pragma once

#include <string>
#include <vector>

#include "platform/base/types.h"
#include "platform/profile/internal/ini_text.h"

namespace ctxmgr::profile {

struct BatchedFile {
  struct Write {
    std::string section, key, value;
  };
  DWORD error = 0;  // of the first read: 0, or its error code (ERROR_FILE_NOT_FOUND: none yet)
  IniText text;     // the parse, with the writes applied
  std::vector<Write> writes;
};

// The calling thread's scope entry for `path`, read at its first use; null outside any scope.
BatchedFile* FindBatchedFile(const std::string& path);

}  // namespace ctxmgr::profile
