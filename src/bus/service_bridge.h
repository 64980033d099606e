// The service side of the bridge: serves the objects of any type library on a bus connection.
//
//   /QXKVO                 QXKVO.ClassFactory: CreateInstance by ProgID or CLSID text (through
//                          CoCreateInstance), Release, Interfaces; QXKVO.Events; QXKVO.Service
//                          (Version); QXKVO.Broadcast's signal
//   /QXKVO/Object/<n>      every object handed to a client, with one D-Bus interface
//                          QXKVO.<name> per interface of the registry that it answers, one
//                          method per member (get_X / put_X for properties)
//
// Every method of every interface goes through one handler that finds the member in the
// interface's table, reads the arguments by the member's parameters, calls the member through
// its invoke stub (InvokeMember) and replies with the HRESULT and the outputs, or with
// QXKVO.Error.HResult and the call's error record (hresult_error.h). Each call runs as its sender
// for the files it names (caller_credentials.h, asked once per client record of the object
// table); a sender the bus cannot name gets E_ACCESSDENIED. Calls run on the thread that runs the
// bus's loop, one at a time. The bridge neither owns the bus nor requests the name.
#pragma once

#include <systemd/sd-bus.h>

#include <cstddef>
#include <vector>

#include "bus/bus_handles.h"
#include "bus/object_table.h"
#include "bus/type_registry.h"

namespace ctxmgr::bus {

class ServiceBridge {
 public:
  ServiceBridge(sd_bus* bus, const TypeRegistry& types);
  ServiceBridge(const ServiceBridge&) = delete;
  ServiceBridge& operator=(const ServiceBridge&) = delete;
  ~ServiceBridge();

  // Registers the class factory and the object interfaces. Negative errno on failure.
  int Start();

  std::size_t exported_object_count() const { return objects_.object_count(); }
  std::size_t client_count() const { return objects_.client_count(); }

  sd_bus* bus() const { return bus_; }
  const TypeRegistry& types() const { return types_; }
  ObjectTable& objects() { return objects_; }

 private:
  static int FindObject(sd_bus* bus, const char* path, const char* interface, void* userdata,
                        void** found, sd_bus_error* error);
  static int OnMethod(sd_bus_message* call, void* userdata, sd_bus_error* error);

  sd_bus* bus_;
  const TypeRegistry& types_;
  ObjectTable objects_;
  std::vector<std::vector<sd_bus_vtable>> vtables_;
  std::vector<SlotHandle> slots_;
};

// The handlers of QXKVO.ClassFactory at /QXKVO (class_factory_object.cc).
// Adds its slots (the factory's and the broadcast's description) to `slots`.
int AddClassFactoryObject(ServiceBridge* bridge, std::vector<SlotHandle>* slots);
// QXKVO.Service at /QXKVO, the build's version (service_object.cc); adds its slot to `slots`.
int AddServiceObject(ServiceBridge* bridge, std::vector<SlotHandle>* slots);

}  // namespace ctxmgr::bus
