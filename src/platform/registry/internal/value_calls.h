// The value operations once, on wide names and the stored bytes; the wide entry points copy the
// bytes out as they are, the 8-bit ones convert string data first.
#pragma once

#include <string>
#include <string_view>

#include "platform/registry/internal/value_store.h"
#include "platform/registry/registry.h"

namespace ctxmgr::registry {

LSTATUS ReadValue(HKEY key, std::u16string_view name, ValueRow& value);
LSTATUS WriteValue(HKEY key, std::u16string_view name, DWORD type, std::string_view data);
LSTATUS ReadValueAt(HKEY key, DWORD index, ValueRow& value);
LSTATUS DeleteValue(HKEY key, std::u16string_view name);

}  // namespace ctxmgr::registry
