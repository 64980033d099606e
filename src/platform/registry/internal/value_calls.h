// The value operations once, on wide names and the stored bytes; the wide entry points copy the
// bytes out as they are, the 8-bit ones convert string data first.
#pragma once

#include <string>
#include <string_view>

#include "platform/registry/internal/value_store.h"
#include "platform/registry/registry.h"

namespace ctxmgr::registry {

// Receives a value's type and stored bytes; the bytes are valid only during the call (they may be
// the cache's own, held for it).
class ValueSink {
 public:
  virtual void Take(DWORD type, std::string_view bytes) = 0;

 protected:
  ~ValueSink() = default;
};

// Answered from the read cache when it holds the value at the store's present state (no lock,
// no allocation), else from the store, and remembered.
LSTATUS ReadValue(HKEY key, std::u16string_view name, ValueSink& sink);
LSTATUS WriteValue(HKEY key, std::u16string_view name, DWORD type, std::string_view data);
LSTATUS ReadValueAt(HKEY key, DWORD index, ValueRow& value);
LSTATUS DeleteValue(HKEY key, std::u16string_view name);

}  // namespace ctxmgr::registry
