// Test helper: another process that holds a store's write lock, taken through SQLite itself
// (BEGIN IMMEDIATE), for as long as the holder object lives.
#pragma once

#include <sqlite3.h>
#include <unistd.h>

#include <string>

#include "platform/registry/reader_process_for_test.h"

namespace ctxmgr::registry {

// A child that holds the write lock of `database` from construction until destruction.
class WriteLockHolder {
 public:
  explicit WriteLockHolder(const std::string& database) {
    int ready[2], release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
    child_ = ::fork();
    if (child_ == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      sqlite3* db = nullptr;
      char held = 0;
      if (sqlite3_open(database.c_str(), &db) == SQLITE_OK &&
          sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK) {
        held = 1;
      }
      if (::write(ready[1], &held, 1) != 1) ::_exit(2);
      char byte;
      while (::read(release[0], &byte, 1) > 0) {
      }
      ::_exit(held ? 0 : 1);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char held = 0;
    held_ = ::read(ready[0], &held, 1) == 1 && held == 1;
    ::close(ready[0]);
  }
  ~WriteLockHolder() {
    if (release_ >= 0) ::close(release_);
    if (child_ > 0) ExitCodeOf(child_);
  }
  WriteLockHolder(const WriteLockHolder&) = delete;
  WriteLockHolder& operator=(const WriteLockHolder&) = delete;

  bool held() const { return held_; }

 private:
  pid_t child_ = -1;
  int release_ = -1;
  bool held_ = false;
};

}  // namespace ctxmgr::registry
