/*
 * Forwards the module's C entry points to the service's functions with the process-wide default
 * options and setup.
 */
#include "service/module_exports.h"

#include "platform/object/module_lock.h"
#include "service/module_registration.h"
#include "service/service_main.h"

using namespace ctxmgr;  // NOLINT: the platform's names, in the exports' signatures

// The arguments are ignored. The call returns only when the run ends, and its outcome is stored
// because the signature cannot return it.
void ServiceMain(DWORD, char16_t**) {
  service::SetLastRunResult(service::RunService(service::DefaultServiceOptions()));
}

HRESULT DllRegisterServer() { return service::RegisterModule(service::DefaultInstallSetup()); }

HRESULT DllUnregisterServer() { return service::UnregisterModule(service::DefaultInstallSetup()); }

// The count is atomic (module_lock.h): objects may go on any thread.
HRESULT DllCanUnloadNow() { return object::ModuleLockCount() == 0 ? S_OK : S_FALSE; }

LRESULT COMWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The word must hold an IWindowMessageHandler pointer exactly, as the cast adjusts nothing.
  auto* handler = reinterpret_cast<service::IWindowMessageHandler*>(GetWindowLongPtrW(window, 0));
  if (handler == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  LRESULT result = 0;
  handler->ProcessWindowMessage(window, message, wParam, lParam, &result);
  return result;
}
