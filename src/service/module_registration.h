// Registration and unregistration of the service module, in this order:
//   register:   the thread's locale set to the system default (0x0800) for the duration;
//               HKCR\AppID\<AppID> = "qxctxmod" and HKCR\AppID\qxctxmod.DLL (value AppID);
//               "LocalService" = the service name under the AppID's key; the service installed
//               (service_install.h); every served class's entries (class_registration.h) and
//               the type library's (HKCR\TypeLib\<LIBID>\1.0).
//   unregister: the classes' and the type library's entries removed; the service deleted; the
//               "LocalService" value and both AppID keys removed.
// Each stops at the first failing step and returns its result; what was done before stays.
// HKCR\AppID, HKCR\CLSID and HKCR\TypeLib themselves are never removed.
#pragma once

#include "platform/base/hresult.h"
#include "service/service_install.h"

namespace ctxmgr::service {

HRESULT RegisterModule(const InstallSetup& setup);
HRESULT UnregisterModule(const InstallSetup& setup);

// What DllRegisterServer and DllUnregisterServer use: the running program and no install root
// (the package's files), unless the program set others (qxctxsvc --module, --root).
InstallSetup& DefaultInstallSetup();

}  // namespace ctxmgr::service
