/*
 * Wraps a prepared SQLite statement so that callers bind, step and read columns without handling
 * result codes. Failed binds and steps are turned into a registry status and thrown as StoreError.
 * Parameters are bound before the first Step, and columns are read only while the last Step
 * returned true. The destructor leaves the statement reset and unbound for its next user.
 */
#include "platform/registry/internal/statement.h"

#include <sqlite3.h>

#include <cstring>

#include "platform/registry/internal/store_error.h"
#include "platform/registry/store_problem.h"

namespace ctxmgr::registry {
namespace {

void Check(int code) {
  if (code != SQLITE_OK) Fail(StatusFromSqlite(code));
}

}  // namespace

Statement::~Statement() {
  // A reset alone keeps the bindings, so they are cleared too; otherwise a borrowed pointer could
  // outlive the bytes it points to.
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
}

Statement& Statement::Bind(int index, std::int64_t value) {
  Check(sqlite3_bind_int64(statement_, index, value));
  return *this;
}

Statement& Statement::BindBlob(int index, std::string_view bytes) {
  // A zero-length blob, not NULL: an empty value is still a value.
  Check(sqlite3_bind_blob64(statement_, index, bytes.empty() ? "" : bytes.data(), bytes.size(),
                            SQLITE_TRANSIENT));
  return *this;
}

Statement& Statement::BindBorrowedBlob(int index, std::string_view bytes) {
  // The literal used for empty bytes lives as long as the program, so it meets the no-copy rule as
  // well.
  Check(sqlite3_bind_blob64(statement_, index, bytes.empty() ? "" : bytes.data(), bytes.size(),
                            SQLITE_STATIC));
  return *this;
}

Statement& Statement::BindBorrowedUtf16(int index, std::u16string_view text) {
  return BindBorrowedBlob(index, std::string_view(reinterpret_cast<const char*>(text.data()),
                                                  text.size() * sizeof(char16_t)));
}

Statement& Statement::BindUtf16(int index, std::u16string_view text) {
  return BindBlob(index, std::string_view(reinterpret_cast<const char*>(text.data()),
                                          text.size() * sizeof(char16_t)));
}

Statement& Statement::BindNull(int index) {
  Check(sqlite3_bind_null(statement_, index));
  return *this;
}

bool Statement::Step() {
  const int code = sqlite3_step(statement_);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  sqlite3_reset(statement_);
  const LSTATUS status = StatusFromSqlite(code);
  const char* file = sqlite3_db_filename(sqlite3_db_handle(statement_), "main");
  // An in-memory or temporary database has no file name, so no problem is noted and only the
  // status is thrown.
  if (status == ERROR_BADDB && file != nullptr && *file != '\0') {
    NoteStoreProblem({StoreProblem::Kind::kDamaged, file});
  }
  Fail(status);
}

// A NULL column reads as 0 here; a caller who must tell the two apart asks IsNull.
std::int64_t Statement::Int(int column) const { return sqlite3_column_int64(statement_, column); }

bool Statement::IsNull(int column) const {
  return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::string Statement::Blob(int column) const {
  const void* data = sqlite3_column_blob(statement_, column);
  const int size = sqlite3_column_bytes(statement_, column);
  if (data == nullptr || size <= 0) return {};
  return std::string(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

std::u16string Statement::Utf16(int column) const {
  const void* data = sqlite3_column_blob(statement_, column);
  const int size = sqlite3_column_bytes(statement_, column);
  if (data == nullptr || size <= 0) return {};
  // Whole units only: 5 bytes give 2 units and the odd byte is dropped. Copying avoids reading the
  // blob through a char16_t pointer it may not be aligned for.
  std::u16string text(static_cast<std::size_t>(size) / sizeof(char16_t), u'\0');
  std::memcpy(text.data(), data, text.size() * sizeof(char16_t));
  return text;
}

std::size_t Statement::Bytes(int column) const {
  return static_cast<std::size_t>(sqlite3_column_bytes(statement_, column));
}

}  // namespace ctxmgr::registry
