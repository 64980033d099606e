// ctxmgr settings get NAME: one of the manager's settings.
#include "commands.h"
#include "context_output.h"
#include "context_session.h"
#include "manager_settings.h"
#include "platform/object/bstr.h"
#include "platform/text/utf.h"

namespace ctxmgr::cli {
namespace {

// The row found by FindManagerSetting decides everything after it: is_number chooses between the
// number and the text getter, and the name printed is the row's own spelling, not the one typed.
Outcome SettingsGet(const Invocation& invocation) {
  const ManagerSetting* setting = nullptr;
  if (Outcome found = FindManagerSetting(invocation.arguments[0], &setting); !found.ok()) {
    return found;
  }
  ComPtr<DIQXKVOCtxMgr> manager;
  if (Outcome opened = OpenManager(&manager); !opened.ok()) return opened;
  // Both values start empty and at most one is filled below, so a getter that fails cannot leave a
  // half-read value to print.
  PropertyRow row{std::string(setting->name), std::nullopt, std::nullopt, setting->is_number};
  HRESULT hr = S_OK;
  if (setting->is_number) {
    LONG value = 0;
    // The row holds a pointer to a member of the manager interface, so one call site serves each
    // numeric setting.
    hr = (manager.Get()->*setting->get_number)(&value);
    if (SUCCEEDED(hr)) row.number = value;
  } else {
    object::UniqueBstr value;
    hr = (manager.Get()->*setting->get_text)(value.put());
    if (SUCCEEDED(hr)) row.text = text::Utf16ToUtf8(value.view());
  }
  // A failing getter is reported as a setting with no value, and its HRESULT is passed on.
  if (FAILED(hr)) return {hr, Concatenate({"no ", setting->name, " is set"})};
  PrintProperty(row, invocation.Json());
  return {};
}

constexpr ArgumentSpec kArguments[] = {
    {"NAME", "ManufacturerName, PCFriendlyName or DefaultLocaleID (in any case)"},
};

}  // namespace

const CommandSpec kSettingsGetCommand = {
    .name = "settings get",
    .summary = "Print a setting of the manager (PCFriendlyName falls back on the computer's name).",
    .arguments = kArguments,
    .options = {},
    .json = R"(  {"name": "DefaultLocaleID", "value": 1033})",
    .run = &SettingsGet,
    .over_bus = true,
};

}  // namespace ctxmgr::cli
