// Message boxes: there is no desktop to show them on, so the text goes to stderr.
#include <cstdio>
#include <string>

#include "platform/messaging/messaging.h"
#include "platform/text/utf.h"

namespace ctxmgr {

int MessageBoxW(HWND /*owner*/, const char16_t* text, const char16_t* caption, UINT /*type*/) {
  const std::string line = text::Utf16ToUtf8(caption == nullptr ? u"" : caption) + ": " +
                           text::Utf16ToUtf8(text == nullptr ? u"" : text) + "\n";
  std::fputs(line.c_str(), stderr);
  return IDOK;
}

}  // namespace ctxmgr
