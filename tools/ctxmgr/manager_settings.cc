/*
 * Maps the setting names to the manager's getters and setters through one constant table. Each row
 * fills either the text pair or the number pair, as is_number tells, and leaves the other null.
 * The pointers handed out stay valid, as the table is static.
 */
#include "manager_settings.h"

#include "platform/text/ascii_case.h"

namespace ctxmgr::cli {
namespace {

using M = DIQXKVOCtxMgr;
constexpr ManagerSetting kSettings[] = {
    {"ManufacturerName", false, &M::get_ManufacturerName, &M::put_ManufacturerName, nullptr,
     nullptr},
    {"PCFriendlyName", false, &M::get_PCFriendlyName, &M::put_PCFriendlyName, nullptr, nullptr},
    {"DefaultLocaleID", true, nullptr, nullptr, &M::get_DefaultLocaleID, &M::put_DefaultLocaleID},
};

}  // namespace

std::span<const ManagerSetting> ManagerSettings() { return kSettings; }

Outcome FindManagerSetting(const std::string& name, const ManagerSetting** setting) {
  for (const ManagerSetting& candidate : kSettings) {
    if (text::EqualsIgnoringAsciiCase(candidate.name, name)) {
      *setting = &candidate;
      return {};
    }
  }
  // The names are spelled out here, so a new row needs this text changed too.
  return UsageError(Concatenate(
      {"NAME ", name, " is not one of ManufacturerName, PCFriendlyName, DefaultLocaleID"}));
}

}  // namespace ctxmgr::cli
