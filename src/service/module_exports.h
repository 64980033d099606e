// The module's C entry points, as the platform's service host and other modules call them:
//   ServiceMain          runs the service (service_main.h) until it is stopped
//   DllRegisterServer    registration (module_registration.h) with the default setup
//   DllUnregisterServer  unregistration with the default setup
//   DllCanUnloadNow      S_FALSE while the module's lock count (live objects and locks) is not 0
//   COMWndProc           a window procedure offered to other modules: a window whose extra word
//                        (index 0) holds an IWindowMessageHandler gets its ProcessWindowMessage
//                        (its fourth operation) called with a result starting at 0;
//                        without one, the default processing
#pragma once

#include "platform/messaging/messaging.h"
#include "platform/object/unknown.h"

namespace ctxmgr::service {

// What COMWndProc calls: the operation that follows IUnknown's three.
struct IWindowMessageHandler : IUnknown {
  virtual HRESULT ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                       LRESULT* result) = 0;
};

}  // namespace ctxmgr::service

extern "C" {
void ServiceMain(ctxmgr::DWORD argc, char16_t** argv);
ctxmgr::HRESULT DllRegisterServer();
ctxmgr::HRESULT DllUnregisterServer();
ctxmgr::HRESULT DllCanUnloadNow();
ctxmgr::LRESULT COMWndProc(ctxmgr::HWND window, ctxmgr::UINT message, ctxmgr::WPARAM wParam,
                           ctxmgr::LPARAM lParam);
}
