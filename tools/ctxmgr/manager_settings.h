// The manager's three settings as `settings get` and `settings set` name them.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "outcome.h"
#include "resources/ctxmgr_interfaces.h"

namespace ctxmgr::cli {

struct ManagerSetting {
  std::string_view name;
  bool is_number;
  HRESULT (DIQXKVOCtxMgr::*get_text)(BSTR*);
  HRESULT (DIQXKVOCtxMgr::*put_text)(BSTR);
  HRESULT (DIQXKVOCtxMgr::*get_number)(LONG*);
  HRESULT (DIQXKVOCtxMgr::*put_number)(LONG);
};

// Every setting, in the order help names them.
std::span<const ManagerSetting> ManagerSettings();

// The setting of that name (ASCII case ignored); a usage error naming NAME otherwise.
Outcome FindManagerSetting(const std::string& name, const ManagerSetting** setting);

}  // namespace ctxmgr::cli
