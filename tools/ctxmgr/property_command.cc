/*
 * Reads or writes one property of a context, chosen by name from the property table. The table
 * entry supplies both the kind of value and the read and write functions, so one path serves `get`
 * and `set`. The arguments are checked before the context is opened.
 */
#include "property_command.h"

#include "context_output.h"
#include "context_properties.h"
#include "context_session.h"
#include "platform/object/bstr.h"

namespace ctxmgr::cli {

Outcome RunPropertyCommand(const Invocation& invocation, bool write) {
  const std::string& id = invocation.arguments[0];
  const ContextProperty* property = FindContextProperty(invocation.arguments[1]);
  if (property == nullptr) {
    std::string names;
    // Each name brings its own leading space, which is why the message ends in "one of" without
    // one.
    for (const ContextProperty& p : ContextProperties()) names += Concatenate({" ", p.name});
    return UsageError(Concatenate({"PROPERTY ", invocation.arguments[1], " is not one of", names}));
  }
  LONG number = 0;
  std::u16string text;
  if (write) {
    // Only `set` has a third argument, so it is touched only when `write` is true.
    const Outcome parsed = property->is_number
                               ? ParseNumber(invocation.arguments[2], "VALUE", &number)
                               : WideText(invocation.arguments[2], "VALUE", &text);
    if (!parsed.ok()) return parsed;
  }
  ComPtr<DIQXKVOCtxMgr> manager;
  ComPtr<DIQXKVOCtxDesc> desc;
  if (Outcome found = OpenContext(id, &manager, &desc); !found.ok()) return found;
  const std::string what = Concatenate({property->name, " of ", id});
  if (write) {
    const object::UniqueBstr value = object::UniqueBstr::From(text);
    // Both forms are passed, but only the one that `is_number` selects was parsed; the other is
    // still 0 or empty.
    const HRESULT hr = property->write(desc.Get(), value.get(), number);
    if (FAILED(hr)) return {hr, Concatenate({"cannot set ", what})};
    return {};
  }
  PropertyRow row{std::string(property->name), std::nullopt, std::nullopt, property->is_number};
  if (const HRESULT hr = property->read(desc.Get(), &row); FAILED(hr)) {
    return {hr, Concatenate({"no ", what})};
  }
  PrintProperty(row, invocation.Json());
  return {};
}

}  // namespace ctxmgr::cli
