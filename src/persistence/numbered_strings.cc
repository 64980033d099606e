/*
 * Answers "@" lookups from a cache that holds the strings of one INI file. NumberedString takes
 * the lock, has Reload refill the cache when another file is asked about, and then indexes the
 * list; LookupNumberedString wraps it for callers with a plain buffer. Reload changes the cache
 * without locking, so its caller must hold cache_mutex.
 */
#include "persistence/numbered_strings.h"

#include <mutex>
#include <new>
#include <vector>

#include "persistence/ini_text_helpers.h"
#include "persistence/ini_thread_context.h"
#include "platform/profile/profile.h"
#include "platform/profile/profile_batch.h"
#include "platform/text/utf.h"

namespace ctxmgr::persistence {
namespace {

struct NumberedStringCache {
  std::string ini_file_name;  // empty: nothing cached
  // String n stands at index n - 1, which works because loading stops at the first gap.
  std::vector<std::u16string> strings;
};

std::mutex cache_mutex;
NumberedStringCache cache;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The strings file that "FileName" names; empty when the name would be too long.
std::string StringsFileOf(const std::string& ini_file_name, const std::string& neutral) {
  const std::optional<std::string> value =
      profile::ReadProfileString(neutral, "FileName", ini_file_name);
  if (!value || value->empty()) return ini_file_name;
  if (value->size() > kMaxIniFileNameBytes) return {};
  std::string strings_file = *value;
  if (value->size() >= 2 && (*value)[0] == '.' && IsSeparator((*value)[1])) {
    // For "dir/data.ini" and ".\strings.ini" this gives "dir/strings.ini"; an INI name without a
    // folder gives just "strings.ini".
    const auto last = ini_file_name.find_last_of("\\/");
    const std::string folder =
        last == std::string::npos ? std::string() : ini_file_name.substr(0, last + 1);
    strings_file = folder + value->substr(2);
  }
  // Adding the folder can push a short value over the limit, so the length is checked again.
  return strings_file.size() > kMaxIniFileNameBytes ? std::string() : strings_file;
}

void Reload(std::string_view ini_file_name) {
  cache.strings.clear();
  // The name is stored even if no string is found, so a file without strings is not read again on
  // each lookup.
  cache.ini_file_name = ini_file_name;
  // One parse of each file, however many strings it holds.
  profile::ProfileBatch batch;
  // These calls take the language lock while cache_mutex is held, so code holding the language
  // lock must not call into this cache.
  const std::string language = LanguageStringsSection();
  const std::string neutral = NeutralStringsSection();
  const std::string strings_file = StringsFileOf(cache.ini_file_name, neutral);
  if (strings_file.empty()) return;
  for (LONG number = 1;; ++number) {
    const std::string key = std::to_string(number);
    std::optional<std::string> text = profile::ReadProfileString(language, key, strings_file);
    if (!text || text->empty())
      text = profile::ReadProfileString(neutral, key, cache.ini_file_name);
    if (!text || text->empty()) return;
    cache.strings.push_back(text::Utf8ToUtf16(*text));
  }
}

}  // namespace

std::string NumberedString(LONG number, std::string_view ini_file_name) {
  if (ini_file_name.empty() || ini_file_name.size() > kMaxIniFileNameBytes) return {};
  const std::lock_guard lock(cache_mutex);
  // File names on this system tell case apart, so the cache does too.
  if (cache.ini_file_name.empty() || cache.ini_file_name != ini_file_name) {
    try {
      Reload(ini_file_name);
    } catch (...) {
      // Reload stores the name first, so without this a half-filled list would pass for the
      // complete one on the next call.
      cache.ini_file_name.clear();
      cache.strings.clear();
      throw;
    }
  }
  if (number < 1 || static_cast<std::size_t>(number) > cache.strings.size()) return {};
  return text::Utf16ToUtf8(cache.strings[static_cast<std::size_t>(number) - 1]);
}

int LookupNumberedString(LONG number, char* buffer, std::size_t size, const char* ini_file_name) {
  if (buffer == nullptr || size == 0) return 0;
  try {
    const std::string text = NumberedString(number, ini_file_name == nullptr ? "" : ini_file_name);
    CopyBounded(buffer, text.c_str(), size);
  } catch (const std::bad_alloc&) {
    // The buffer may still be unset here, and the length below is found by reading up to a
    // terminator.
    buffer[0] = '\0';
  }
  return static_cast<int>(std::string_view(buffer).size());
}

}  // namespace ctxmgr::persistence
