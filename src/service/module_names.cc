/*
 * Builds the module's names once, from string resources and the type library's data, and hands the
 * same object to every caller. The registry paths are joined from the service name, so that is
 * loaded first.
 */
#include "service/module_names.h"

#include <array>

#include "platform/object/guid.h"
#include "resources/ctxmgr_interfaces.h"
#include "resources/string_table.h"

namespace ctxmgr::service {
namespace {

std::u16string Text(UINT id) {
  std::array<WCHAR, 256> buffer{};
  const int length = LoadStringW(id, buffer.data(), static_cast<int>(buffer.size()));
  // The returned length decides how much of the buffer is kept; 0 gives an empty string.
  return std::u16string(buffer.data(), static_cast<std::size_t>(length));
}

ModuleNames MakeNames() {
  ModuleNames names;
  names.service_name = Text(resources::kIdsServiceName);
  names.group_name = Text(resources::kIdsGroupName);
  names.service_key = kServicesKey;
  names.service_key.append(u"\\").append(names.service_name);
  names.parameters_key = names.service_key;
  names.parameters_key.append(u"\\Parameters");
  names.appid_name = resources::kLibrary.appid_name;
  names.appid = object::GuidToString(*resources::kLibrary.appid);
  return names;
}

}  // namespace

const ModuleNames& Names() {
  // Built on the first call; concurrent first callers wait for it.
  static const ModuleNames names = MakeNames();
  return names;
}

}  // namespace ctxmgr::service
