/*
 * Turns the raw text of an INI value into its final wide string. The order matters: a reference is
 * recognised only by its first character, so " #1016 ; comment" must shrink to "#1016" first. A
 * replacement is neither cut nor resolved again, so a numbered string keeps its own ";".
 */
#include "persistence/ini_value.h"

#include <new>

#include "foundation/decimal_text.h"
#include "persistence/ini_thread_context.h"
#include "persistence/numbered_strings.h"
#include "platform/text/utf.h"
#include "resources/string_table.h"

namespace ctxmgr::persistence {
namespace {

// The platform's buffer for a string of the string table fetched for "#".
constexpr int kStringTableBufferBytes = 1024;

void TrimBlanksAndTabs(std::string& text) {
  const auto last = text.find_last_not_of(" \t");
  // Text of blanks alone is emptied here, and the next erase then has nothing to remove.
  text.erase(last == std::string::npos ? 0 : last + 1);
  text.erase(0, text.find_first_not_of(" \t"));
}

}  // namespace

void CutIniComment(std::string& text, char comment_character) {
  bool quoted = false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '"') {
      // Both quotes of a pair are passed at once, so in x"";y the semicolon still counts as
      // outside quotes.
      if (at + 1 < text.size() && text[at + 1] == '"') {
        ++at;
      } else {
        quoted = !quoted;
      }
    } else if (text[at] == comment_character && !quoted) {
      text.erase(at);
      return;
    }
  }
}

HRESULT ResolveIniValue(std::string& text, std::u16string& output, std::string_view ini_file_name) {
  try {
    CutIniComment(text, ';');
    TrimBlanksAndTabs(text);
    if (!text.empty() && text.front() == '#' && IniThreadModule() != nullptr) {
      const LONG number = ParseLeadingDecimal(std::string_view(text).substr(1));
      char resolved[kStringTableBufferBytes];
      // A result of 0 covers "#0" and "#Name" alike; these, and numbers without an entry, keep
      // their text.
      if (number != 0 &&
          LoadStringA(static_cast<UINT>(number), resolved, kStringTableBufferBytes) > 0) {
        text = resolved;
      }
    } else if (!text.empty() && text.front() == '@' && !ini_file_name.empty()) {
      const LONG number = ParseLeadingDecimal(std::string_view(text).substr(1));
      if (number != 0) {
        std::string resolved = NumberedString(number, ini_file_name);
        if (!resolved.empty()) text = std::move(resolved);
      }
    }
    output = text::Utf8ToUtf16(text);
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace ctxmgr::persistence
