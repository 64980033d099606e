// The service the bus tests run against: the bridge on the bus at argv[1], serving the system's
// classes (the manager, descriptions, string collections and strings, registered as the service
// registers them), the dispatch test widget and the event widget (one shared object), with their
// ProgIDs in the store that CTXMGR_STATE_DIR names. Besides the bridge it answers
// QXKVO.Test.Counts at /QXKVO/Test (exported objects, clients, live objects), for the tests that
// check that nothing stays behind. SIGTERM ends it.
#include <signal.h>
#include <systemd/sd-bus.h>
#include <systemd/sd-event.h>

#include <cstdio>
#include <string>

#include "bus/bus_contract.h"
#include "bus/bus_handles.h"
#include "bus/service_bridge.h"
#include "context/manager/served_classes.h"
#include "event_widget_for_test.h"
#include "platform/object/class_factory.h"
#include "platform/object/com_object.h"
#include "platform/object/dispatch_test_dispatch.h"
#include "platform/object/dispatch_test_proxies.h"
#include "platform/object/module_lock.h"
#include "platform/registry/registry.h"
#include "platform/registry/unique_key.h"
#include "resources/class_registration.h"
#include "resources/ctxmgr_dispatch.h"
#include "resources/ctxmgr_proxies.h"

namespace {

using namespace ctxmgr;  // NOLINT: the platform's names

constexpr GUID kEventWidgetClsid = {
    0x2B9F6A51, 0x7C0D, 0x4E8A, {0x9D, 0x3E, 0x51, 0x6F, 0x0A, 0x22, 0x84, 0xC7}};

// Ties together what Register needs for a class: its CLSID, the ProgID that leads to it, and the
// function its factory calls for a new object.
struct ServedClass {
  const CLSID* clsid;
  const char16_t* progid;
  object::CreateFunction create;
};

// The first entry makes a separate widget for each creation; the second hands the same widget to
// each client, which the event tests rely on.
const ServedClass kClasses[] = {
    {&dispatch_test::CLSID_TestWidget, u"Test.Widget",
     &object::CreateInstance<dispatch_test::CTestWidget>},
    {&kEventWidgetClsid, u"Test.EventWidget", &bus_test::CEventWidget::CreateShared},
};

// Makes a class reachable in two steps: a factory registered under the CLSID, and a registry entry
// leading from the ProgID to that CLSID. The cookie is dropped because the registration is meant
// to last as long as the process.
bool Register(const ServedClass& served) {
  ComPtr<IClassFactory> factory;
  DWORD cookie = 0;
  if (FAILED(object::CreateClassFactory(served.create, factory.GetAddressOf())) ||
      FAILED(CoRegisterClassObject(*served.clsid, factory.Get(), CLSCTX_LOCAL_SERVER,
                                   REGCLS_MULTIPLEUSE, &cookie))) {
    return false;
  }
  // For the first class this is Test.Widget\CLSID, whose default value holds the CLSID as text.
  const std::u16string path = std::u16string(served.progid) + u"\\CLSID";
  const std::u16string clsid = object::GuidToString(*served.clsid);
  registry::UniqueKey key;
  // RegCreateKeyExW opens the key if it already exists, so a store that has the entry is simply
  // written again. The REG_SZ size is in bytes and includes the terminator: a text of 38
  // characters gives (38 + 1) * 2 = 78.
  return RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                         key.put(), nullptr) == ERROR_SUCCESS &&
         RegSetValueExW(key.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(clsid.c_str()),
                        static_cast<DWORD>((clsid.size() + 1) * 2)) == ERROR_SUCCESS;
}

// `userdata` is the bridge passed when the vtable was added, so the numbers are read live at each
// call. The casts match the "uui" signature, since sd-bus reads the variadic arguments by the
// width it names.
int CountsCall(sd_bus_message* call, void* userdata, sd_bus_error*) {
  auto* bridge = static_cast<bus::ServiceBridge*>(userdata);
  return sd_bus_reply_method_return(call, "uui",
                                    static_cast<uint32_t>(bridge->exported_object_count()),
                                    static_cast<uint32_t>(bridge->client_count()),
                                    static_cast<int32_t>(object::ModuleLockCount()));
}

// sd-bus keeps using the table while the slot exists, hence the static storage. The unprivileged
// flag lets a caller other than root or the service's own user ask for the counts.
constexpr sd_bus_vtable kTestVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Counts", "", "uui", &CountsCall, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bus_test_server ADDRESS\n");
    return 2;
  }
  ServedClassObjects system_classes;
  if (FAILED(system_classes.result()) || FAILED(resources::RegisterServedClasses(u"qxctxmod.so"))) {
    std::fprintf(stderr, "bus_test_server: cannot register the system's classes\n");
    return 1;
  }
  for (const ServedClass& served : kClasses) {
    if (!Register(served)) {
      std::fprintf(stderr, "bus_test_server: cannot register a class\n");
      return 1;
    }
  }
  bus::TypeRegistry types;
  types.AddLibrary(resources::DispatchTables(), resources::ProxyFactories());
  types.AddLibrary(dispatch_test::DispatchTables(), dispatch_test::ProxyFactories());

  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  // sd-event takes signals through a signalfd and refuses to add one that is not blocked, so this
  // has to come before the two sd_event_add_signal calls.
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  sd_event* raw_event = nullptr;
  if (sd_event_new(&raw_event) < 0) return 1;
  bus::EventHandle event(raw_event);
  // With no handler given, sd-event ends the loop when the signal arrives, using the null userdata
  // as exit code 0; SIGTERM thus leads to a normal return from main.
  sd_event_add_signal(event.get(), nullptr, SIGTERM, nullptr, nullptr);
  sd_event_add_signal(event.get(), nullptr, SIGINT, nullptr, nullptr);

  bus::BusHandle connection;
  int r = bus::OpenBus(argv[1], &connection);
  // The attach is tried only after a successful open, and `r` keeps the error of whichever step
  // failed.
  if (r < 0 || (r = sd_bus_attach_event(connection.get(), event.get(), 0)) < 0) {
    std::fprintf(stderr, "bus_test_server: cannot connect: %d\n", r);
    return 1;
  }
  {
    bus::ServiceBridge bridge(connection.get(), types);
    sd_bus_slot* slot = nullptr;
    // The order matters: the well-known name is requested last, so that a client who finds the
    // service by name already meets the bridge and the Counts object.
    if ((r = bridge.Start()) < 0 ||
        (r = sd_bus_add_object_vtable(connection.get(), &slot, "/QXKVO/Test", "QXKVO.Test",
                                      kTestVtable, &bridge)) < 0 ||
        (r = sd_bus_request_name(connection.get(), bus::kServiceName, 0)) < 0) {
      std::fprintf(stderr, "bus_test_server: cannot serve: %d\n", r);
      return 1;
    }
    // Declared after the bridge and so released before it, which takes the Counts object off the
    // bus while the bridge it points to still exists.
    bus::SlotHandle test_slot(slot);
    r = sd_event_loop(event.get());
  }
  return r < 0 ? 1 : 0;
}
