/*
 * Decides whether the current caller may use a registry root or write, and words the refusals.
 * Both checks look up the caller set for the call and pass when there is none; a refusal publishes
 * an error record and returns its code, so a check's result can be returned as it is.
 */
#include "service/registry_rights.h"

#include "foundation/error_report.h"
#include "platform/files/caller_identity.h"
#include "platform/registry/registry.h"
#include "platform/text/utf.h"
#include "resources/ctxmgr_interfaces.h"

namespace ctxmgr::service {
namespace {

// Created on first use and never destroyed, so the references handed out stay valid until the
// process ends.
std::string& Group() {
  static auto* group = new std::string(kDefaultAdministratorsGroup);
  return *group;
}

}  // namespace

void SetAdministratorsGroup(std::string name) { Group() = std::move(name); }

const std::string& AdministratorsGroup() { return Group(); }

HRESULT RegistryRefusal(HRESULT code, const std::string& description) {
  const std::u16string text = text::Utf8ToUtf16(description);
  // The refusal stands without its record when there is no memory for one.
  (void)PublishErrorInfo(IID_IQXKVORegistry, u"QXKVO.Registry", text.c_str(), nullptr, 0);
  return code;
}

HRESULT CheckRegistryRoot(std::uint32_t root_value) {
  if (files::CurrentCaller() == nullptr || root_value != kRootValueCurrentUser) {
    return S_OK;
  }
  return RegistryRefusal(E_ACCESSDENIED,
                         "the service does not reach HKEY_CURRENT_USER: a user's own keys are the "
                         "user's to read and write without the service (ctxmgr reg on a key of "
                         "HKEY_CURRENT_USER runs in the tool's own process unless --bus is given)");
}

HRESULT CheckRegistryWrite() {
  const files::FileIdentity* caller = files::CurrentCaller();
  // The order matters: without a caller there is nothing to dereference, and root passes without a
  // group lookup.
  if (caller == nullptr || caller->uid == 0 || files::IsMemberOfGroup(*caller, Group())) {
    return S_OK;
  }
  std::string description = "writing the registry through the service needs root or membership ";
  description += "of the group ";
  description += Group();
  description += " (an administrator adds you with: adduser USER ";
  description += Group();
  description += "); reading is open to every user";
  return RegistryRefusal(E_ACCESSDENIED, description);
}

}  // namespace ctxmgr::service
