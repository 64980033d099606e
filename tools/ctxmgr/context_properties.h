// The properties of a context that `get`, `set` and `show` reach by name, read and written
// through the description's interface.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "context_output.h"
#include "platform/object/bstr.h"
#include "resources/ctxmgr_interfaces.h"

namespace ctxmgr::cli {

struct ContextProperty {
  std::string_view name;
  bool is_number;
  // Fills row.text or row.number; a value the context does not have leaves it empty.
  HRESULT (*read)(DIQXKVOCtxDesc* desc, PropertyRow* row);
  // Writes `text` (a string property) or `number` (a number property).
  HRESULT (*write)(DIQXKVOCtxDesc* desc, BSTR text, LONG number);
};

std::span<const ContextProperty> ContextProperties();
// The property of that name (ASCII case ignored), or null.
const ContextProperty* FindContextProperty(std::string_view name);

}  // namespace ctxmgr::cli
