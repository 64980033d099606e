// String value data between the store's form (UTF-16, as the wide calls see it) and the 8-bit
// form (UTF-8). Embedded and terminating NULs convert as themselves, so a REG_MULTI_SZ list and a
// value stored without its terminator keep their shape in either form.
#pragma once

#include <string>
#include <string_view>

#include "platform/registry/internal/value_store.h"

namespace ctxmgr::registry {

// UTF-16 bytes (an odd last byte is not a character and is left out) → UTF-8 bytes.
std::string StringDataToUtf8(std::string_view utf16_bytes);
std::string StringDataFromUtf8(std::string_view utf8_bytes);

// The bytes an 8-bit caller sees for `value`: converted when it is string data, as stored else.
std::string DataForUtf8Caller(const ValueRow& value);
// The same for `stored` bytes of type `type`, converted (when they are string data) into the
// thread's own buffer, which the view shows until the thread's next call: a query answered from
// memory allocates nothing once the buffer has grown.
std::string_view DataForUtf8Caller(DWORD type, std::string_view stored);

}  // namespace ctxmgr::registry
