#include "service/service_install.h"

#include <string>

#include "platform/messaging/messaging.h"
#include "platform/registry/registry.h"
#include "platform/registry/unique_key.h"
#include "platform/text/utf.h"
#include "service/deployment_files.h"
#include "service/module_names.h"
#include "service/svchost_group.h"

namespace ctxmgr::service {
namespace {

// The platform's limit on a module's path.
constexpr std::size_t kMaxPathChars = 260;

void Report(const std::u16string& text) {
  MessageBoxW(nullptr, text.c_str(), Names().service_name.c_str(), MB_OK | MB_ICONERROR);
}

bool WriteServiceDll(const std::u16string& module_path) {
  if (module_path.empty() || module_path.size() >= kMaxPathChars) return false;
  registry::UniqueKey key;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, Names().parameters_key.c_str(), 0, nullptr, 0,
                      KEY_READ | KEY_WRITE, nullptr, key.put(), nullptr) != ERROR_SUCCESS) {
    return false;
  }
  return RegSetValueExW(key.get(), u"ServiceDll", 0, REG_EXPAND_SZ,
                        reinterpret_cast<const BYTE*>(module_path.c_str()),
                        static_cast<DWORD>((module_path.size() + 1) * sizeof(char16_t))) ==
         ERROR_SUCCESS;
}

// Below an install root the unit file, else the service's key, tells that it is installed.
bool Installed(const InstallSetup& setup) {
  if (!setup.root.empty()) return ServiceInstalled(setup.root);
  registry::UniqueKey key;
  return RegOpenKeyExW(HKEY_LOCAL_MACHINE, Names().service_key.c_str(), 0, KEY_READ, key.put()) ==
         ERROR_SUCCESS;
}

// The deployment files below the install root, when there is one.
bool WriteFiles(const InstallSetup& setup) {
  if (setup.root.empty()) return true;
  // Where the install root cannot take the files, there is no service manager to register with.
  if (!MakeDeploymentFolders(setup.root).ok()) {
    Report(u"Could not open Service Manager");
    return false;
  }
  const Result<> written = WriteDeploymentFiles(setup.root, text::Utf16ToUtf8(setup.module_path));
  if (!written.ok()) {
    // The platform's error number, as the platform reports it.
    std::u16string text = u"Could not create service (";
    text.append(text::Utf8ToUtf16(std::to_string(SystemErrorOf(written)))).append(u")");
    Report(text);
    return false;
  }
  return true;
}

}  // namespace

bool InstallService(const InstallSetup& setup) {
  if (Installed(setup)) return true;
  if (AddServiceToGroup() != ERROR_SUCCESS) return false;
  return WriteFiles(setup) && WriteServiceDll(setup.module_path);
}

bool UninstallService(const InstallSetup& setup) {
  if (!Installed(setup)) return true;
  // Stopping a running instance is the service manager's (systemctl stop qxctxsvc); a
  // deleted unit stops being started, and the running one ends at its next stop request.
  const LSTATUS removed = RegDeleteTreeW(HKEY_LOCAL_MACHINE, Names().service_key.c_str());
  if ((removed != ERROR_SUCCESS && removed != ERROR_FILE_NOT_FOUND) ||
      (!setup.root.empty() && !RemoveDeploymentFiles(setup.root).ok())) {
    Report(u"Could not delete service");
    return false;
  }
  RemoveServiceFromGroup();  // as the platform does, its outcome does not count
  return true;
}

}  // namespace ctxmgr::service
