// A borrowed, already prepared SQLite statement: binds parameters, steps, reads columns, and on
// destruction resets itself for the next user of the cached statement. Failures throw StoreError.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3_stmt;

namespace ctxmgr::registry {

class Statement {
 public:
  explicit Statement(sqlite3_stmt* statement) : statement_(statement) {}
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int index, std::int64_t value);
  Statement& BindBlob(int index, std::string_view bytes);
  Statement& BindUtf16(int index, std::u16string_view text);
  // Bound without a copy: the bytes must stay as they are until the statement is done with
  // (this object's end).
  Statement& BindBorrowedBlob(int index, std::string_view bytes);
  Statement& BindBorrowedUtf16(int index, std::u16string_view text);
  Statement& BindNull(int index);

  // True while a row is there; false when done. A busy store is waited for by the connection's
  // busy handler (store_wait.h); SQLITE_BUSY after that becomes ERROR_BUSY.
  bool Step();
  void Run() {
    while (Step()) {
    }
  }

  std::int64_t Int(int column) const;
  bool IsNull(int column) const;
  std::string Blob(int column) const;
  std::u16string Utf16(int column) const;
  std::size_t Bytes(int column) const;

 private:
  sqlite3_stmt* statement_;
};

}  // namespace ctxmgr::registry
