// FILE of the commands that read or write INI files (save, load, apply-defaults), checked before
// use: the profile functions read a missing file, a FIFO, a folder or a device as an empty file,
// which would make a load empty the manager and report success. A symlink is followed; the
// file it ends at is the one read or replaced.
#pragma once

#include <string>

#include "outcome.h"

namespace ctxmgr::cli {

// S_OK and the name as UTF-16 in `wide`; else the outcome to report: a usage error for "-" (the
// INI functions work on a named file, in place) and for text that is not UTF-8, refused input
// (exit status 1) for a name that is too long, missing (when reading), in a missing folder, not a
// regular file, or that may not be read or written.
Outcome IniFileArgument(const std::string& file, bool writing, std::u16string* wide);

}  // namespace ctxmgr::cli
