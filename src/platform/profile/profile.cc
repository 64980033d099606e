/*
 * Reads and writes single values of INI files, through the calling thread's open batch or directly
 * on disk. A read builds a ReadSource, which uses the batch's parse of the path if there is one
 * and otherwise loads the file for that call. A write is recorded in the batch and applied to its
 * parse, so later reads in the scope see it, or goes through UpdateProfileFile at once. Results
 * are reported by return value and last error together. The functions at the end tell in advance
 * whether a file can be read or written.
 */
#include "platform/profile/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "platform/files/descriptor.h"
#include "platform/files/file_error.h"
#include "platform/profile/internal/batched_file.h"
#include "platform/profile/internal/ini_text.h"
#include "platform/profile/internal/named_file.h"
#include "platform/profile/internal/profile_file.h"
#include "platform/profile/profile_batch.h"
#include "platform/profile/profile_error.h"
#include "platform/text/utf.h"

namespace ctxmgr {
namespace {

using profile::IniText;

// The parse a read answers from: the open batch's, or one made for this call alone.
class ReadSource {
 public:
  // With a null or empty name text_ stays null, text() yields an empty parse, and a read ends at
  // its default with the invalid-parameter error.
  explicit ReadSource(const char* file_name) {
    if (file_name == nullptr || *file_name == '\0') {
      error_ = profile::kErrorInvalidParameter;
      return;
    }
    const std::string path = profile::NormalizeProfilePath(file_name);
    // Looked up by the normalised path, so "a\b.ini" and "a/b.ini" reach the same entry.
    if (profile::BatchedFile* batched = profile::FindBatchedFile(path)) {
      text_ = &batched->text;
      error_ = batched->error;
    } else {
      loaded_ = profile::LoadProfileFile(path);
      text_ = &loaded_.text;
      error_ = loaded_.error;
    }
  }
  const IniText& text() const { return text_ != nullptr ? *text_ : empty_; }
  DWORD error() const { return error_; }

 private:
  profile::LoadedFile loaded_;
  // May point at this object's own loaded_, so a ReadSource has to stay where it was built; moved,
  // it would still point into the old object.
  const IniText* text_ = nullptr;
  IniText empty_;
  DWORD error_ = profile::kErrorSuccess;
};

// Needs size of at least 1: the last byte is for the NUL, and size - 1 would wrap for 0.
DWORD CopyOut(std::string_view text, char* buffer, DWORD size) {
  const std::size_t length = text::Utf8CutLength(text, size - 1);
  // An empty view may have a null data pointer, which memcpy does not accept even for length 0.
  if (length > 0) std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return static_cast<DWORD>(length);
}

// Names each ended by a NUL, and one more NUL; a list that does not fit ends in two NULs.
DWORD CopyList(const std::vector<std::string_view>& names, char* buffer, DWORD size) {
  std::string list;
  for (const std::string_view name : names) {
    list += name;
    list += '\0';
  }
  // The names "A" and "B" make a list of 4 bytes and need 5; the result is 4, without the closing
  // NUL.
  if (list.size() + 1 <= size) {
    std::memcpy(buffer, list.data(), list.size());
    buffer[list.size()] = '\0';
    return static_cast<DWORD>(list.size());
  }
  // One byte holds only a NUL, and size - 2 would wrap below.
  if (size < 2) {
    buffer[0] = '\0';
    return 0;
  }
  // The cut may fall inside a name: "ABCD" in a buffer of 5 becomes "ABC" and two NULs, and the
  // result is 3.
  std::memcpy(buffer, list.data(), size - 2);
  buffer[size - 2] = '\0';
  buffer[size - 1] = '\0';
  return size - 2;
}

// As the platform takes a default: trailing spaces (not tabs) dropped, a null one empty.
std::string_view DefaultText(const char* default_value) {
  std::string_view text = default_value == nullptr ? "" : default_value;
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Skips leading blanks, takes one sign and an optional "0x", and stops at the first character that
// is no digit. So "12ab" gives 12, "0x1F" gives 1 * 16 + 15 = 31, and text without a leading
// number gives 0. Too large a number wraps, as unsigned arithmetic does.
UINT ParseProfileNumber(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
  UINT value = 0;
  if (at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X')) {
    for (at += 2; at < text.size(); ++at) {
      const char c = text[at];
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) break;
      value = value * 16u + static_cast<UINT>(digit);
    }
  } else {
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
      value = value * 10u + static_cast<UINT>(text[at] - '0');
    }
  }
  // "-5" becomes 0u - 5, which the caller gets back as -5 by converting to INT.
  return negative ? 0u - value : value;
}

}  // namespace

DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* default_value,
                               char* buffer, DWORD size, const char* file_name) {
  // Guards both copy functions, which write at least one byte.
  if (buffer == nullptr || size == 0) return 0;
  try {
    const ReadSource source(file_name);
    profile::SetLastError(source.error());
    // A null section asks for the section names, whatever the key is; the default plays no part in
    // either list.
    if (section == nullptr) return CopyList(source.text().SectionNames(), buffer, size);
    if (key == nullptr) return CopyList(source.text().KeyNames(section), buffer, size);
    if (const auto value = source.text().Find(section, key)) {
      // Clears an error set above although the value was found: a batch entry for a file that does
      // not exist yet carries file-not-found, but its pending writes can be read.
      profile::SetLastError(profile::kErrorSuccess);
      return CopyOut(*value, buffer, size);
    }
    // A file that was read but lacks the key reports file-not-found too; an error from loading is
    // kept.
    if (source.error() == profile::kErrorSuccess) {
      profile::SetLastError(profile::kErrorFileNotFound);
    }
    return CopyOut(DefaultText(default_value), buffer, size);
  } catch (const std::bad_alloc&) {
    profile::SetLastError(profile::kErrorNotEnoughMemory);
    return CopyOut(DefaultText(default_value), buffer, size);
  }
}

UINT GetPrivateProfileIntA(const char* section, const char* key, INT default_value,
                           const char* file_name) {
  // Null names are errors here, not requests for a list as in the string function.
  if (section == nullptr || key == nullptr) {
    profile::SetLastError(profile::kErrorInvalidParameter);
    return static_cast<UINT>(default_value);
  }
  // A null name cannot become a string_view, so it is passed as "", which ReadSource rejects.
  const auto value =
      profile::ReadProfileString(section, key, file_name == nullptr ? "" : file_name);
  // The default serves only when the key is not found; a value such as "abc" or an empty one gives
  // 0.
  return value ? ParseProfileNumber(*value) : static_cast<UINT>(default_value);
}

BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const char* file_name) {
  // Has to come first, because the pointers are turned into strings below and must not be null.
  if (file_name == nullptr || *file_name == '\0' || !profile::CheckWrite(section, key, value)) {
    profile::SetLastError(profile::kErrorInvalidParameter);
    return FALSE;
  }
  try {
    const std::string path = profile::NormalizeProfilePath(file_name);
    if (profile::BatchedFile* batched = profile::FindBatchedFile(path)) {
      // A file that is not there yet is what the batch's writes create.
      if (batched->error != profile::kErrorSuccess &&
          batched->error != profile::kErrorFileNotFound) {
        profile::SetLastError(batched->error);
        return FALSE;
      }
      // Both steps belong together: the list keeps the write itself, the parse lets later reads
      // see it. This branch does not touch the file, so TRUE means only that the write was
      // recorded.
      batched->writes.push_back({section, key, value});
      batched->text.Set(section, key, value);
    } else if (const DWORD error = profile::UpdateProfileFile(
                   path, [&](IniText& text) { return text.Set(section, key, value); });
               error != profile::kErrorSuccess) {
      profile::SetLastError(error);
      return FALSE;
    }
    profile::SetLastError(profile::kErrorSuccess);
    return TRUE;
  } catch (const std::bad_alloc&) {
    profile::SetLastError(profile::kErrorNotEnoughMemory);
    return FALSE;
  }
}

}  // namespace ctxmgr

namespace ctxmgr::profile {

std::optional<std::string> ReadProfileString(std::string_view section, std::string_view key,
                                             std::string_view file_name) {
  // A view need not end in a NUL, and ReadSource takes a C string.
  const std::string name(file_name);
  const ReadSource source(name.c_str());
  SetLastError(source.error());
  const auto value = source.text().Find(section, key);
  if (!value) {
    if (source.error() == kErrorSuccess) SetLastError(kErrorFileNotFound);
    return std::nullopt;
  }
  SetLastError(kErrorSuccess);
  // Copied, because the view points into a parse that may end with this call.
  return std::string(*value);
}

bool CanOpenProfileFileForReading(std::string_view file_name) {
  if (file_name.empty()) return false;
  const std::string path = NormalizeProfilePath(file_name);
  const files::Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  // A directory can also be opened read-only, so the type is checked as well.
  return file.get() >= 0 && ::fstat(file.get(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace ctxmgr::profile

namespace ctxmgr::profile {

DWORD ProfileFileProblem(std::string_view file_name, bool writing) {
  const files::FileAccess access = writing ? files::FileAccess::kWrite : files::FileAccess::kRead;
  // Links are followed first, so the checks below concern the file that a write would replace.
  const NamedFileTarget target = ResolveNamedFileTarget(NormalizeProfilePath(file_name));
  if (target.error != 0) {
    return static_cast<DWORD>(files::SystemErrorFromErrno(target.error, access));
  }
  struct stat info {};
  if (::stat(target.path.c_str(), &info) == 0) {
    return ::access(target.path.c_str(), writing ? W_OK : R_OK) == 0 ? kErrorSuccess
                                                                     : kErrorAccessDenied;
  }
  if (errno != ENOENT) return static_cast<DWORD>(files::SystemErrorFromErrno(errno, access));
  // A missing file is a problem only for reading; for writing, its folder must exist. For
  // "cfg/a.ini" that is "cfg/", for a bare "a.ini" it is ".".
  if (!writing) return kErrorFileNotFound;
  const auto slash = target.path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : target.path.substr(0, slash + 1);
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return kErrorPathNotFound;
  return kErrorSuccess;
}

}  // namespace ctxmgr::profile
