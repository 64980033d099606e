#include "service/service_main.h"

#include <signal.h>

#include <atomic>

#include "bus/service_host.h"
#include "bus/type_registry.h"
#include "context/manager/served_classes.h"
#include "platform/messaging/messaging.h"
#include "platform/object/class_factory.h"
#include "platform/object/com_object.h"
#include "resources/class_registration.h"
#include "resources/ctxmgr_dispatch.h"
#include "resources/ctxmgr_proxies.h"
#include "service/broadcast_relay.h"
#include "service/event_log.h"
#include "service/module_registration.h"
#include "service/registry_object.h"

namespace ctxmgr::service {
namespace {

// The service thread's number while a service runs, 0 otherwise.
std::atomic<DWORD> service_thread{0};

class ServiceThreadMark {
 public:
  ServiceThreadMark() { service_thread = GetCurrentThreadId(); }
  ~ServiceThreadMark() { service_thread = 0; }
  ServiceThreadMark(const ServiceThreadMark&) = delete;
  ServiceThreadMark& operator=(const ServiceThreadMark&) = delete;
};

// The service's own class, beside the served classes of the system: registered while it lives.
class RegistryClassObject {
 public:
  RegistryClassObject() {
    ComPtr<IClassFactory> factory;
    result_ =
        object::CreateClassFactory(&object::CreateInstance<CQXKVORegistry>, factory.GetAddressOf());
    if (SUCCEEDED(result_)) {
      result_ = CoRegisterClassObject(CLSID_QXKVORegistry, factory.Get(), CLSCTX_LOCAL_SERVER,
                                      REGCLS_MULTIPLEUSE, &cookie_);
    }
  }
  ~RegistryClassObject() {
    if (SUCCEEDED(result_)) CoRevokeClassObject(cookie_);
  }
  RegistryClassObject(const RegistryClassObject&) = delete;
  RegistryClassObject& operator=(const RegistryClassObject&) = delete;

  HRESULT result() const { return result_; }

 private:
  HRESULT result_ = S_OK;
  DWORD cookie_ = 0;
};

// Dispatches what the apartment holds; a quit message ends the loop with its exit code.
void DeliverMessages(bus::ServiceHost* host) {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      host->Exit(static_cast<int>(static_cast<std::intptr_t>(message.wParam)));
      return;
    }
    DispatchMessageW(&message);
  }
}

// The served classes' entries must be in the store for creation by ProgID; a service started
// without registration (on a private bus, for one user) writes them as the CLI does.
HRESULT EnsureClassEntries() {
  if (resources::ServedClassesRegistered()) return S_OK;
  return resources::RegisterServedClasses(DefaultInstallSetup().module_path);
}

HRESULT Serve(const ServiceOptions& options, bus::ServiceHost* host) {
  if (host->Create() < 0) return E_FAIL;
  const auto stop = [] { RequestServiceStop(); };
  if (host->HandleSignal(SIGTERM, stop) < 0 || host->HandleSignal(SIGINT, stop) < 0 ||
      host->HandleSignal(SIGHUP, [] { LogEvent("Bad service request"); }) < 0) {
    LogEvent("Handler not installed");
    return E_FAIL;
  }
  if (host->WatchDescriptor(messaging::ApartmentEventFd(), [host] { DeliverMessages(host); }) < 0) {
    return E_FAIL;
  }
  const ServiceThreadMark mark;
  HRESULT result = EnsureClassEntries();
  if (FAILED(result)) return result;
  const ServedClassObjects classes;
  if (FAILED(classes.result())) return classes.result();
  const RegistryClassObject registry_class;
  if (FAILED(registry_class.result())) return registry_class.result();
  const BroadcastRelay relay(host);
  if (host->Serve(options.bus, [](const bus::BroadcastMessage& received) {
        BroadcastRelay::PostToWindows(received);
      }) < 0) {
    return E_FAIL;
  }
  LogEvent("Service started");
  const int code = host->Run();
  result = code < 0 ? E_FAIL : static_cast<HRESULT>(code);
  return result;  // the class objects are revoked as `classes` goes
}

}  // namespace

ServiceOptions& DefaultServiceOptions() {
  static ServiceOptions options;
  return options;
}

HRESULT RunService(const ServiceOptions& options) {
  SetAdministratorsGroup(options.administrators_group);
  bus::TypeRegistry types;
  types.AddLibrary(resources::DispatchTables(), resources::ProxyFactories());
  HRESULT result = S_OK;
  {
    bus::ServiceHost host(types);
    result = Serve(options, &host);
  }
  LogEvent("Service stopped");
  return result;
}

namespace {
std::atomic<HRESULT> last_run_result{S_OK};
}  // namespace

HRESULT LastRunResult() { return last_run_result; }
void SetLastRunResult(HRESULT result) { last_run_result = result; }

bool RequestServiceStop() {
  const DWORD thread = service_thread;
  return thread != 0 && PostThreadMessageW(thread, WM_QUIT, 0, 0) == TRUE;
}

}  // namespace ctxmgr::service
