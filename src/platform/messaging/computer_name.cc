// The computer's network name.
#include <unistd.h>

#include <array>
#include <string>

#include "platform/messaging/messaging.h"
#include "platform/text/utf.h"

namespace ctxmgr {

BOOL GetComputerNameW(char16_t* buffer, DWORD* size) {
  if (buffer == nullptr || size == nullptr) return FALSE;
  std::array<char, 256> host{};
  // The array's last byte is kept out of the call and stays zero, so the name is always
  // terminated.
  if (::gethostname(host.data(), host.size() - 1) != 0) return FALSE;
  std::string_view name(host.data());
  name = name.substr(0, name.find('.'));
  std::u16string wide = text::Utf8ToUtf16(name);
  wide.resize(text::Utf16CutLength(wide, MAX_COMPUTERNAME_LENGTH));
  // The size counts the NUL on the way in and on failure, but not on success: a name of four units
  // needs 5 and reports 4.
  if (*size < wide.size() + 1) {
    *size = static_cast<DWORD>(wide.size() + 1);
    return FALSE;
  }
  wide.copy(buffer, wide.size());
  buffer[wide.size()] = u'\0';
  *size = static_cast<DWORD>(wide.size());
  return TRUE;
}

}  // namespace ctxmgr
