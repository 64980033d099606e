#include "persistence/ini_thread_context.h"

#include <mutex>

#include "platform/text/utf.h"

namespace ctxmgr::persistence {
namespace {

constexpr std::size_t kMaxLanguageCodeBytes = 19;

// Each thread's record lives in the thread itself, so reading and setting it needs no lock; the
// language names are shared by all threads and guarded.
thread_local HMODULE thread_module = nullptr;

std::mutex language_mutex;
std::string language_section = "(enu)::Strings";
std::string neutral_section = "::Strings";

}  // namespace

HMODULE ThisModule() {
  static const char anchor = 0;
  return reinterpret_cast<HMODULE>(&anchor);
}

void SetIniThreadContext(HMODULE module, const char* language_code) {
  thread_module = module;
  std::string code = "enu";
  if (language_code != nullptr && *language_code != '\0') {
    const std::string_view given(language_code);
    code.assign(given.substr(0, text::Utf8CutLength(given, kMaxLanguageCodeBytes)));
  }
  std::string language = "(" + code + ")::Strings";
  std::string neutral = language.substr(language.find(':'));
  const std::lock_guard lock(language_mutex);
  language_section = std::move(language);
  neutral_section = std::move(neutral);
}

HMODULE IniThreadModule() { return thread_module; }

std::string LanguageStringsSection() {
  const std::lock_guard lock(language_mutex);
  return language_section;
}

std::string NeutralStringsSection() {
  const std::lock_guard lock(language_mutex);
  return neutral_section;
}

}  // namespace ctxmgr::persistence
