// Installing and deleting the service, as registration and unregistration do it: the service's
// record is its deployment files below the install root (the unit, the D-Bus activation file and
// the bus policy) and its key under HKLM\SYSTEM\CurrentControlSet\Services, whose Parameters
// hold "ServiceDll"; the shared-host group lists it. Failures are reported as one line on stderr
// ("qxctxsvc: Could not create service (13)"), where a desktop would show a message box.
#pragma once

#include <string>

namespace ctxmgr::service {

struct InstallSetup {
  std::u16string module_path;  // the service program, written as "ServiceDll" and into the files
  std::string root = "/";      // where the deployment files go
};

// Succeeds at once when the service is installed already.
bool InstallService(const InstallSetup& setup);
// Succeeds at once when the service is not installed.
bool UninstallService(const InstallSetup& setup);

}  // namespace ctxmgr::service
