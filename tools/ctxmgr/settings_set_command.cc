// ctxmgr settings set NAME VALUE: writes one of the manager's settings.
#include "commands.h"
#include "context_session.h"
#include "manager_settings.h"
#include "platform/object/bstr.h"

namespace ctxmgr::cli {
namespace {

// The name is looked up first because the setting's is_number decides how VALUE is read and which
// setter is called.
Outcome SettingsSet(const Invocation& invocation) {
  const ManagerSetting* setting = nullptr;
  if (Outcome found = FindManagerSetting(invocation.arguments[0], &setting); !found.ok()) {
    return found;
  }
  LONG number = 0;
  std::u16string text;
  // Just one of number and text is filled; the other keeps its initial 0 or empty string. Parsing
  // comes before OpenManager, so a VALUE that does not parse ends the command before a manager is
  // opened.
  const Outcome parsed = setting->is_number ? ParseNumber(invocation.arguments[1], "VALUE", &number)
                                            : WideText(invocation.arguments[1], "VALUE", &text);
  if (!parsed.ok()) return parsed;
  ComPtr<DIQXKVOCtxMgr> manager;
  if (Outcome opened = OpenManager(&manager); !opened.ok()) return opened;
  // For a numeric setting this is built from the empty text and not passed on; the put_number
  // branch ignores it.
  const object::UniqueBstr value = object::UniqueBstr::From(text);
  const HRESULT hr = setting->is_number ? (manager.Get()->*setting->put_number)(number)
                                        : (manager.Get()->*setting->put_text)(value.get());
  // The setter's HRESULT is kept as the outcome's code.
  if (FAILED(hr)) return {hr, Concatenate({"cannot set ", setting->name})};
  return {};
}

constexpr ArgumentSpec kArguments[] = {
    {"NAME", "ManufacturerName, PCFriendlyName or DefaultLocaleID (in any case)"},
    {"VALUE", "the text, or for DefaultLocaleID a whole number"},
};

}  // namespace

const CommandSpec kSettingsSetCommand = {
    .name = "settings set",
    .summary =
        "Write a setting of the manager (ManufacturerName writes \"Manufacturer\" into "
        "that manufacturer's key; the default manufacturer stays as it is).",
    .arguments = kArguments,
    .options = {},
    .json = "",
    .run = &SettingsSet,
    .over_bus = true,
};

}  // namespace ctxmgr::cli
