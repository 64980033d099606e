/*
 * Keeps one table of parsed profile files per thread while a ProfileBatch is open on it.
 * FindBatchedFile parses a file at its first use and hands out that same parse afterwards; Flush
 * replays each file's remembered writes through UpdateProfileFile, then drops all parses.
 */
#include "platform/profile/profile_batch.h"

#include <sys/stat.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/profile/internal/batched_file.h"
#include "platform/profile/internal/profile_file.h"
#include "platform/profile/profile_error.h"

namespace ctxmgr::profile {
namespace {

struct BatchState {
  int depth = 0;
  std::vector<std::pair<std::string, std::unique_ptr<BatchedFile>>> files;  // in first-use order
  // Points into `files`; the entries are held by unique_ptr, so they stay put when the vector
  // grows.
  std::unordered_map<std::string, BatchedFile*> by_path;
};

thread_local BatchState batch;

// A name without a slash lies in the current directory, which is taken to exist; "/f.ini" asks for
// "/" rather than for an empty path.
bool FolderExists(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return true;
  struct stat info {};
  return ::stat(slash == 0 ? "/" : path.substr(0, slash).c_str(), &info) == 0 &&
         S_ISDIR(info.st_mode);
}

}  // namespace

ProfileBatch::ProfileBatch() : outermost_(batch.depth == 0) { ++batch.depth; }

ProfileBatch::~ProfileBatch() {
  if (outermost_) Flush();
  --batch.depth;
}

DWORD ProfileBatch::Flush() {
  if (!outermost_) return kErrorSuccess;
  DWORD first_error = kErrorSuccess;
  for (const auto& [path, file] : batch.files) {
    if (file->writes.empty()) continue;
    const auto& writes = file->writes;
    DWORD error = kErrorSuccess;
    try {
      error = UpdateProfileFile(path, [&writes](IniText& text) {
        bool changed = false;
        for (const BatchedFile::Write& write : writes) {
          // Set stands first so that it runs for every write, even once `changed` is true.
          changed = text.Set(write.section, write.key, write.value) || changed;
        }
        return changed;
      });
    } catch (const std::bad_alloc&) {
      error = kErrorNotEnoughMemory;
    }
    if (first_error == kErrorSuccess) first_error = error;
  }
  // Pointers handed out by FindBatchedFile end here; the next use parses the file afresh.
  batch.by_path.clear();
  batch.files.clear();
  return first_error;
}

BatchedFile* FindBatchedFile(const std::string& path) {
  if (batch.depth == 0) return nullptr;
  if (const auto found = batch.by_path.find(path); found != batch.by_path.end()) {
    return found->second;
  }
  auto file = std::make_unique<BatchedFile>();
  LoadedFile loaded = LoadProfileFile(path);
  file->error = loaded.error;
  // A file that does not exist yet can be created only in a folder that does.
  if (file->error == kErrorFileNotFound && !FolderExists(path)) file->error = kErrorPathNotFound;
  file->text = std::move(loaded.text);
  BatchedFile* raw = file.get();
  batch.files.emplace_back(path, std::move(file));
  batch.by_path.emplace(path, raw);
  return raw;
}

}  // namespace ctxmgr::profile
