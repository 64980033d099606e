/*
 * Decides, first from the files on disk and later through the open database, whether a store is
 * usable, still to be made, or damaged. InspectStoreFiles compares the sizes of the database, its
 * log and its index, and hands a non-empty database to CheckHeader, which reads the raw header
 * without SQLite. CheckStoreIdentity puts the identity question to an open connection, whose view
 * includes the log. Files found to be damaged are reported through Damaged, which records the
 * reason before it throws.
 */
#include "platform/registry/internal/store_damage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "platform/registry/internal/database.h"
#include "platform/registry/internal/statement.h"
#include "platform/registry/internal/store_error.h"
#include "platform/registry/store_problem.h"

namespace ctxmgr::registry {
namespace {

constexpr std::size_t kHeaderBytes = 100;
constexpr char kMagic[] = "SQLite format 3";  // and its NUL: 16 bytes

[[noreturn]] void Damaged(const std::string& file, const std::string& why) {
  StoreProblem problem{StoreProblem::Kind::kDamaged, file};
  problem.detail = file + ": " + why;
  NoteStoreProblem(std::move(problem));
  Fail(ERROR_BADDB);
}

// The size of `path`, or -1 when it does not exist.
off_t SizeOf(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) return info.st_size;
  // Only ENOENT counts as absent; another failure is reported as damage, so a file that cannot be
  // examined is not taken for a missing one.
  if (errno == ENOENT) return -1;
  Damaged(path, "cannot be looked at");
}

// SQLite stores header numbers most significant byte first: 0x10 0x00 gives 4096. The result has
// room for at most 4 bytes.
std::uint32_t BigEndian(const unsigned char* bytes, int count) {
  std::uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
  return value;
}

// True when the header carries the store's id.
bool CheckHeader(const std::string& path, off_t size, bool log_has_data) {
  unsigned char header[kHeaderBytes + 8] = {};
  // O_NONBLOCK keeps the open from hanging on a FIFO, and O_NOFOLLOW makes it fail when the path
  // itself is a symbolic link.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) Damaged(path, "cannot be opened");
  const ssize_t got = ::pread(fd, header, sizeof header, 0);
  ::close(fd);
  if (got < static_cast<ssize_t>(kHeaderBytes) || std::memcmp(header, kMagic, sizeof kMagic) != 0) {
    Damaged(path, "is not an SQLite database (no database header)");
  }
  std::uint32_t page_size = BigEndian(header + 16, 2);
  // 65536 does not fit in the two-byte field, so SQLite stores it as 1.
  if (page_size == 1) page_size = 65536;
  // A power of two shares no bit with the number below it: 4096 and 4095 have none in common, 5000
  // and 4999 do. The range test also refuses 0 before it is used as a divisor.
  if (page_size < 512 || page_size > 65536 || (page_size & (page_size - 1)) != 0) {
    Damaged(path,
            "has a page size of " + std::to_string(page_size) + ", which SQLite never writes");
  }
  if (size % page_size != 0) {
    Damaged(path, "is cut off: " + std::to_string(size) + " bytes are no whole number of " +
                      std::to_string(page_size) + "-byte pages");
  }
  const std::uint32_t application_id = BigEndian(header + 68, 4);
  const bool marked = application_id == static_cast<std::uint32_t>(kStoreApplicationId);
  if (log_has_data) return marked;  // the log may hold a newer first page and the pages beyond
  // The page count is used only when the change counter (offset 24) matches the one saved with it
  // (offset 92); otherwise an older writer may have left it stale. With 10 pages of 4096 bytes
  // counted, a 36864-byte file holds 9 and is refused; a longer file passes.
  const bool count_valid = BigEndian(header + 92, 4) == BigEndian(header + 24, 4);
  const std::uint64_t pages = BigEndian(header + 28, 4);
  if (count_valid && static_cast<std::uint64_t>(size) < pages * page_size) {
    Damaged(path, "is cut off: it holds " + std::to_string(size / page_size) + " of its " +
                      std::to_string(pages) + " pages");
  }
  // Without a log the header is the file's own: its id (or, from before the id, schema 1)
  // tells a store from another program's database before SQLite opens it.
  const std::uint32_t user_version = BigEndian(header + 60, 4);
  if (marked) return true;
  if (application_id == 0 && user_version == 1) return false;  // its tables are checked when open
  std::ostringstream text;
  text << "is not a registry store (application id 0x" << std::hex << application_id << std::dec
       << ", schema version " << user_version << ")";
  Damaged(path, text.str());
}

}  // namespace

StoreFileState InspectStoreFiles(const std::string& path) {
  const off_t database = SizeOf(path);
  const off_t log = SizeOf(path + "-wal");
  const off_t index = SizeOf(path + "-shm");
  if (database < 0) {
    if (log < 0 && index < 0) return StoreFileState::kMissing;
    Damaged(path, std::string("is missing but its ") + (log >= 0 ? "log " : "index ") + path +
                      (log >= 0 ? "-wal" : "-shm") +
                      " is there; a new store is made only where none of its files exist");
  }
  // An empty or absent log holds no data to lose, so the store counts as new even with an index
  // beside it.
  if (database == 0) {
    if (log > 0) {
      Damaged(path, "is empty but its log " + path + "-wal holds " + std::to_string(log) +
                        " bytes; the data may be there, so no new store is made over it");
    }
    return StoreFileState::kNew;
  }
  return CheckHeader(path, database, log > 0) ? StoreFileState::kMarked : StoreFileState::kPresent;
}

namespace {

// One number from a statement without parameters.
std::int64_t Number(Database& database, const char* sql, int column = 0) {
  Statement statement = database.Prepare(sql);
  return statement.Step() ? statement.Int(column) : 0;
}

}  // namespace

bool CheckStoreIdentity(Database& database) {
  const std::int64_t application_id = Number(database, "PRAGMA application_id");
  if (application_id == kStoreApplicationId) return true;
  constexpr const char* kTables =
      "SELECT count(*), count(*) FILTER (WHERE type = 'table' AND name IN ('keys', 'vals')) "
      "FROM sqlite_schema";
  const std::int64_t entries = Number(database, kTables, 0);
  // A version 1 store lists more entries than its two tables, since indexes and SQLite's own
  // sqlite_sequence appear too, so this counts just the two names.
  const std::int64_t ours = Number(database, kTables, 1);
  const std::int64_t user_version = Number(database, "PRAGMA user_version");
  if (application_id == 0 && entries == 0 && user_version == 0) return false;  // empty: set it up
  // A store of schema 1 written before the id was set: its tables are ours.
  if (application_id == 0 && user_version == 1 && ours == 2) return false;
  std::ostringstream text;
  text << "is not a registry store (application id 0x" << std::hex << application_id << std::dec
       << ", schema version " << user_version << ", " << entries << " schema entries)";
  Damaged(database.path(), text.str());
}

}  // namespace ctxmgr::registry
