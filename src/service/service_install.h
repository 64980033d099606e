// Installing and deleting the service, as registration and unregistration do it: the service's
// record is its key under HKLM\SYSTEM\CurrentControlSet\Services, whose Parameters hold
// "ServiceDll", and the shared-host group lists it. The package ships the deployment files (the
// unit, the D-Bus activation file and the bus policy); an installation by hand names an install
// root, below which they are written too, and there the unit's presence is what "installed"
// means. Failures are reported as one line on stderr ("qxctxsvc: Could not create service (5)"),
// where a desktop would show a message box.
#pragma once

#include <string>

namespace ctxmgr::service {

struct InstallSetup {
  std::u16string module_path;  // the service program, written as "ServiceDll" and into the files
  std::string root;  // where the deployment files go; empty: nowhere, the package has them
};

// Succeeds at once when the service is installed already.
bool InstallService(const InstallSetup& setup);
// Succeeds at once when the service is not installed.
bool UninstallService(const InstallSetup& setup);

}  // namespace ctxmgr::service
