// ctxmgr settings get|set NAME [VALUE]: the manager's three settings.
#include <string>

#include "command_line.h"
#include "context_output.h"
#include "context_session.h"
#include "platform/object/bstr.h"
#include "platform/text/ascii_case.h"
#include "platform/text/utf.h"

namespace ctxmgr::cli {
namespace {

// One row of the settings table. `is_number` tells which pair of member pointers may be called;
// the other pair is null, so it must be checked before calling through either.
struct Setting {
  std::string_view name;
  bool is_number;
  HRESULT (DIQXKVOCtxMgr::*get_text)(BSTR*);
  HRESULT (DIQXKVOCtxMgr::*put_text)(BSTR);
  HRESULT (DIQXKVOCtxMgr::*get_number)(LONG*);
  HRESULT (DIQXKVOCtxMgr::*put_number)(LONG);
};

constexpr Setting kSettings[] = {
    {"ManufacturerName", false, &DIQXKVOCtxMgr::get_ManufacturerName,
     &DIQXKVOCtxMgr::put_ManufacturerName, nullptr, nullptr},
    {"PCFriendlyName", false, &DIQXKVOCtxMgr::get_PCFriendlyName,
     &DIQXKVOCtxMgr::put_PCFriendlyName, nullptr, nullptr},
    {"DefaultLocaleID", true, nullptr, nullptr, &DIQXKVOCtxMgr::get_DefaultLocaleID,
     &DIQXKVOCtxMgr::put_DefaultLocaleID},
};

// Ignores ASCII case. On success `found` points into the static table and stays valid; on failure
// it is left as it was, so callers must check the outcome before using it.
Outcome FindSetting(const std::string& name, const Setting** found) {
  for (const Setting& setting : kSettings) {
    if (text::EqualsIgnoringAsciiCase(text::Utf8ToUtf16(setting.name), text::Utf8ToUtf16(name))) {
      *found = &setting;
      return {};
    }
  }
  return InvalidArgument("NAME " + name +
                         " is not one of ManufacturerName PCFriendlyName DefaultLocaleID");
}

// Resolves the name before opening the manager, so a misspelt one is refused without touching it.
Outcome SettingsGet(const Arguments& args) {
  const Setting* setting = nullptr;
  if (Outcome found = FindSetting(args.positional[0], &setting); FAILED(found.result)) {
    return found;
  }
  ComPtr<DIQXKVOCtxMgr> manager;
  if (Outcome opened = OpenManager(&manager); FAILED(opened.result)) return opened;
  // Takes the name from the table and not as typed: manufacturername prints as ManufacturerName.
  // Text and number both start empty, and just the one that fits the setting is filled in below.
  PropertyRow row{std::string(setting->name), std::nullopt, std::nullopt, setting->is_number};
  HRESULT hr = S_OK;
  if (setting->is_number) {
    LONG value = 0;
    hr = (manager.Get()->*setting->get_number)(&value);
    if (SUCCEEDED(hr)) row.number = value;
  } else {
    object::UniqueBstr value;
    hr = (manager.Get()->*setting->get_text)(value.put());
    if (SUCCEEDED(hr)) row.text = text::Utf16ToUtf8(value.view());
  }
  if (FAILED(hr)) return {hr, "no " + std::string(setting->name) + " is set"};
  PrintProperty(row, args.Has("json"));
  return {};
}

// Parses the value by the setting's kind before the manager is opened, so a malformed number or
// invalid UTF-8 changes nothing.
Outcome SettingsSet(const Arguments& args) {
  const Setting* setting = nullptr;
  if (Outcome found = FindSetting(args.positional[0], &setting); FAILED(found.result)) {
    return found;
  }
  LONG number = 0;
  std::optional<std::u16string> text;
  if (setting->is_number) {
    if (Outcome parsed = ParseNumber(args.positional[1], "VALUE", &number); FAILED(parsed.result)) {
      return parsed;
    }
  } else if (!(text = WideArgument(args.positional[1]))) {
    return InvalidArgument("VALUE is not valid UTF-8 text");
  }
  ComPtr<DIQXKVOCtxMgr> manager;
  if (Outcome opened = OpenManager(&manager); FAILED(opened.result)) return opened;
  // For a number setting `text` is empty and this string goes unused. For a text setting it must
  // outlive the put call, which borrows its pointer.
  const object::UniqueBstr value = object::UniqueBstr::From(text.value_or(u""));
  const HRESULT hr = setting->is_number ? (manager.Get()->*setting->put_number)(number)
                                        : (manager.Get()->*setting->put_text)(value.get());
  if (FAILED(hr)) return {hr, "cannot set " + std::string(setting->name)};
  return {};
}

}  // namespace

// The counts 1, 1 and 2, 2 agree with what the functions index without checking: SettingsGet reads
// positional[0], SettingsSet also positional[1]. Change them together.
std::vector<Command> SettingsCommands() {
  return {
      {"settings",
       "get",
       "NAME",
       "Print a setting: ManufacturerName, PCFriendlyName or DefaultLocaleID.",
       {{"json", false, "print one JSON document"}},
       1,
       1,
       &SettingsGet},
      {"settings", "set", "NAME VALUE", "Write a setting.", {}, 2, 2, &SettingsSet},
  };
}

}  // namespace ctxmgr::cli
