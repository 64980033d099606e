// Whether a store's files may be used by this process, checked before SQLite opens anything, as
// a login's files are checked before they are believed: the store is its owner's alone, in a
// directory no one else can write, so that no other user can plant a file, swap a link or hold
// a lock that stalls the owner's writes.
//
//   the database's directory   owned by the caller, writable by no one else
//   each directory above it    owned by the caller or root, not writable by group or others
//                              unless sticky (as /tmp is): then no one else can rename or
//                              remove the store directory, which is the caller's
//   each of the store's files  (the database, -wal, -shm, -journal) where it exists: a regular
//                              file owned by the caller, never a symbolic link; modes wider
//                              than the owner's are narrowed to the owner's once the files
//                              are known to be sound (NarrowStoreModes)
//
// The directories are checked on their real path (symbolic links resolved first) and SQLite is
// given that path: once every directory on it is writable only by the caller or root, no one
// else can change what it leads to between the check and SQLite's open.
#pragma once

#include <string>

namespace ctxmgr::registry {

struct TrustedStore {
  // The database's path with the directories resolved; empty when the directory does not exist
  // yet (the directories that do exist above it passed the check).
  std::string database;
  bool directory_exists = false;
};

// The directory part of `path` ("." when it has none, "/" for the root).
std::string DirectoryOf(const std::string& path);
// `path` with every symbolic link resolved; empty (errno set) when it cannot be resolved.
std::string RealPath(const std::string& path);

// Checks the directories and files of the database at `database_path`. A failing check throws
// StoreError(ERROR_ACCESS_DENIED) and notes the store problem: kNotOwner when the store is
// another user's, kUntrusted naming the path and the rule otherwise.
TrustedStore TrustStore(const std::string& database_path);

// Narrows each of the store's files at `database` (a trusted, real path) that others may read or
// write to its owner's permissions; for a database whose header shows it is a store, before this
// process opens it with SQLite (closing a descriptor drops the process's locks on the file).
void NarrowStoreModes(const std::string& database);

}  // namespace ctxmgr::registry
