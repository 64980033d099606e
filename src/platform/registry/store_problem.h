// Why the store itself failed a call, for a tool that tells its user what to do: the file that
// is missing, newer than this build reads, damaged, another user's, or in a place others control.
// The registry calls answer only with a status, as the platform's do; this is the detail behind it.
// It is kept per thread, from the moment the store meets the problem until ClearStoreProblem().
#pragma once

#include <string>

namespace ctxmgr::registry {

struct StoreProblem {
  enum class Kind {
    kNone,
    kMissing,      // no database file: reads find nothing (and create none), a write could not
    kNewerSchema,  // written by a newer version: left untouched, neither read nor written
    kDamaged,      // not a database, or not one of ours, or corrupt
    kNotOwner,     // another user's store: only its owner opens it (others go through the service)
    kUntrusted,    // a directory or file of the store that others could change: not used
  };
  Kind kind = Kind::kNone;
  std::string file;           // the database file
  int schema_version = 0;     // kNewerSchema: the file's version
  int supported_version = 0;  // kNewerSchema: the newest version this build reads
  std::string detail{};       // kDamaged, kUntrusted: the path and what is wrong with it
  unsigned owner = 0;         // kNotOwner: the user id the store belongs to

  bool operator==(const StoreProblem&) const = default;
};

// The last problem this thread's registry calls met since ClearStoreProblem().
StoreProblem LastStoreProblem();
void ClearStoreProblem();

// For the store itself: records `problem` as this thread's last.
void NoteStoreProblem(StoreProblem problem);

}  // namespace ctxmgr::registry
