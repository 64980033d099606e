// Reading and changing one profile file on disk. A read never blocks and never reads more than
// the size bound: a FIFO, socket or device is refused, so is a file larger than the bound. A
// change holds an exclusive lock on the file from before it reads the text until the new text
// has replaced it, so that writers in this and in other processes never lose each other's
// updates; the new text goes to a temporary file in the same folder that is flushed to disk and
// renamed over the old one, so a crash leaves the old file or the new one, never a torn one.
#pragma once

#include <functional>
#include <string>

#include "platform/base/types.h"
#include "platform/profile/internal/ini_text.h"

namespace ctxmgr::profile {

struct LoadedFile {
  DWORD error = 0;  // 0, or the system's error code (ERROR_FILE_NOT_FOUND: there is no such file)
  IniText text;
};

// `path` is already normalised (NormalizeProfilePath).
LoadedFile LoadProfileFile(const std::string& path);

// Applies `change` to the file's current text under the lock and writes the result when it
// returns true; a missing file starts empty and is created (its folder must exist). Returns 0 or
// the system's error code of what failed; on failure the file is as it was.
DWORD UpdateProfileFile(const std::string& path, const std::function<bool(IniText&)>& change);

}  // namespace ctxmgr::profile
