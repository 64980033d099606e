// The texts of packaging/'s templates, compiled into the service (deployment_templates.cc is
// made from them at configure time), so that registration installs what packaging/ holds.
#pragma once

#include <string_view>

namespace ctxmgr::service {

extern const std::string_view kSystemdUnitTemplate;
extern const std::string_view kBusActivationTemplate;
extern const std::string_view kBusPolicyTemplate;

}  // namespace ctxmgr::service
