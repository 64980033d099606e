// The bridge's own interfaces at /QXKVO: QXKVO.ClassFactory (creation by ProgID or CLSID text,
// the release of what a client holds, the interfaces an object answers) and QXKVO.Events
// (Advise and Unadvise on an object's connection point, the sink being an object of the caller).
// The broadcast signal is declared here too, so that introspecting /QXKVO shows it.
#include <cstring>
#include <new>
#include <string>

#include "bus/bus_contract.h"
#include "bus/hresult_error.h"
#include "bus/service_bridge.h"
#include "bus/service_paths.h"
#include "platform/object/class_factory.h"
#include "platform/object/connection_point.h"
#include "platform/object/error_info.h"
#include "platform/object/prog_id.h"
#include "platform/text/utf.h"

namespace ctxmgr::bus {

namespace {

// The userdata is the bridge pointer given at registration in AddClassFactoryObject, so the
// handlers of both method tables can share this cast.
ServiceBridge& Bridge(void* userdata) { return *static_cast<ServiceBridge*>(userdata); }

// Accepts either spelling of a class. The length is checked before conversion, so an oversized
// text is never widened.
HRESULT ClassIdFromText(const char* text, CLSID* clsid) {
  if (std::strlen(text) > kMaxStringBytes) return E_INVALIDARG;
  const std::u16string wide = text::Utf8ToUtf16(text);
  // A leading brace selects the CLSID parser; anything else, the empty string included, is looked
  // up as a ProgID.
  if (!wide.empty() && wide.front() == u'{') return CLSIDFromString(wide.c_str(), clsid);
  return CLSIDFromProgID(wide.c_str(), clsid);
}

// Creates the object, then enters it in the caller's holdings and replies with its path. A
// negative return leaves the error reply to sd-bus, while failures with an HRESULT are answered
// here.
int CreateInstanceCall(sd_bus_message* call, void* userdata, sd_bus_error*) {
  const char* text = nullptr;
  int r = sd_bus_message_read(call, "s", &text);
  if (r < 0) return r;
  CLSID clsid{};
  HRESULT hr = ClassIdFromText(text, &clsid);
  if (FAILED(hr)) return ReplyHResultError(call, hr, nullptr, "class_id: names no class");
  // Clears the thread's error record, so that a failure below cannot report text left by an
  // earlier call.
  SetErrorInfo(0, nullptr);
  ComPtr<IUnknown> object;
  hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown,
                        reinterpret_cast<void**>(object.GetAddressOf()));
  if (FAILED(hr)) {
    // Fetches whatever record the failed creation left; if there is none, the reply carries just
    // the code.
    ComPtr<IErrorInfo> record;
    GetErrorInfo(0, record.GetAddressOf());
    return ReplyHResultError(call, hr, record.Get(), "");
  }
  std::string path;
  // HandOut ties the object to the sender's bus name. The local reference ends with this function,
  // so what the client keeps rests on the object table.
  hr = Bridge(userdata).objects().HandOut(sd_bus_message_get_sender(call), object.Get(), &path);
  if (FAILED(hr)) return ReplyHResultError(call, hr, nullptr, "the caller holds too many objects");
  return sd_bus_reply_method_return(call, "io", static_cast<int32_t>(S_OK), path.c_str());
}

// Gives back several holds at once: a client that received the same path three times can return
// them with a single count of 3. The table checks the count against what this sender holds.
int ReleaseCall(sd_bus_message* call, void* userdata, sd_bus_error*) {
  const char* path = nullptr;
  uint32_t count = 0;
  int r = sd_bus_message_read(call, "ou", &path, &count);
  if (r < 0) return r;
  const HRESULT hr =
      Bridge(userdata).objects().Release(sd_bus_message_get_sender(call), path, count);
  if (FAILED(hr)) return ReplyHResultError(call, hr, nullptr, "object: not held that often");
  return sd_bus_reply_method_return(call, "i", static_cast<int32_t>(S_OK));
}

int InterfacesCall(sd_bus_message* call, void* userdata, sd_bus_error*) {
  const char* path = nullptr;
  int r = sd_bus_message_read(call, "o", &path);
  if (r < 0) return r;
  // The lookup is by sender as well as path, so a client can inspect only objects it holds itself.
  const ExportedObject* object =
      Bridge(userdata).objects().HeldBy(sd_bus_message_get_sender(call), path);
  if (object == nullptr) return ReplyHResultError(call, E_INVALIDARG, nullptr, "object: not held");
  sd_bus_message* raw = nullptr;
  // The array's length varies, so the reply is built piece by piece: the result code first, then
  // the names, matching the declared signature ias.
  if ((r = sd_bus_message_new_method_return(call, &raw)) < 0) return r;
  MessageHandle reply(raw);
  if ((r = sd_bus_message_append(reply.get(), "i", static_cast<int32_t>(S_OK))) < 0) return r;
  if ((r = sd_bus_message_open_container(reply.get(), 'a', "s")) < 0) return r;
  for (const ExportedInterface& exported : object->interfaces) {
    if ((r = sd_bus_message_append_basic(reply.get(), 's', exported.type->name.c_str())) < 0) {
      return r;
    }
  }
  if ((r = sd_bus_message_close_container(reply.get())) < 0) return r;
  // With no bus given, sd-bus sends on the connection the message belongs to; the null cookie says
  // that no answer is expected.
  return sd_bus_send(nullptr, reply.get(), nullptr);
}

// The connection point of `object` for the event interface named `name` (QXKVO.<interface>).
HRESULT FindPoint(ServiceBridge& bridge, sd_bus_message* call, const char* path, const char* name,
                  IConnectionPoint** point) {
  // Both lookups can yield null and are tested together, so an object that is not held, an unknown
  // interface and a non-event interface give the same E_INVALIDARG.
  const ExportedObject* object = bridge.objects().HeldBy(sd_bus_message_get_sender(call), path);
  const BusInterface* type = bridge.types().ByName(name);
  if (object == nullptr || type == nullptr || !type->is_event) return E_INVALIDARG;
  ComPtr<IConnectionPointContainer> container;
  HRESULT hr = object->identity->QueryInterface(IID_IConnectionPointContainer,
                                                reinterpret_cast<void**>(container.GetAddressOf()));
  // An object without a connection point container cannot raise events, so the interface failure
  // is reported as CONNECT_E_NOCONNECTION.
  if (FAILED(hr)) return CONNECT_E_NOCONNECTION;
  return container->FindConnectionPoint(type->table->iid, point);
}

int AdviseCall(sd_bus_message* call, void* userdata, sd_bus_error*) {
  const char* path = nullptr;
  const char* name = nullptr;
  const char* sink_path = nullptr;
  int r = sd_bus_message_read(call, "oso", &path, &name, &sink_path);
  if (r < 0) return r;
  ServiceBridge& bridge = Bridge(userdata);
  // The sink first: whatever fails after this, its release tells the client it may drop it.
  ComPtr<IUnknown> sink;
  // Resolves the sink on behalf of this sender, since a client's own objects are addressed on its
  // own connection.
  ServicePaths paths(bridge, sd_bus_message_get_sender(call));
  HRESULT hr = paths.ObjectAt(sink_path, sink.GetAddressOf());
  if (FAILED(hr)) {
    return ReplyHResultError(call, E_INVALIDARG, nullptr, "sink: not an object of the caller");
  }
  ComPtr<IConnectionPoint> point;
  hr = FindPoint(bridge, call, path, name, point.GetAddressOf());
  if (FAILED(hr)) return ReplyHResultError(call, hr, nullptr, "object: no such event source");
  DWORD cookie = 0;
  // The cookie is meaningful only once Advise succeeds. The client must keep it, as Unadvise takes
  // it together with the same object path and interface name.
  if (FAILED(hr = point->Advise(sink.Get(), &cookie))) {
    return ReplyHResultError(call, hr, nullptr, "");
  }
  return sd_bus_reply_method_return(call, "iu", static_cast<int32_t>(S_OK), cookie);
}

// Finds the connection point again from the path and name instead of remembering it, so the caller
// must still hold the object when it unsubscribes.
int UnadviseCall(sd_bus_message* call, void* userdata, sd_bus_error*) {
  const char* path = nullptr;
  const char* name = nullptr;
  uint32_t cookie = 0;
  int r = sd_bus_message_read(call, "osu", &path, &name, &cookie);
  if (r < 0) return r;
  ComPtr<IConnectionPoint> point;
  HRESULT hr = FindPoint(Bridge(userdata), call, path, name, point.GetAddressOf());
  // A failed lookup skips this call, and both kinds of failure share the reply below.
  if (SUCCEEDED(hr)) hr = point->Unadvise(cookie);
  if (FAILED(hr)) return ReplyHResultError(call, hr, nullptr, "");
  return sd_bus_reply_method_return(call, "i", static_cast<int32_t>(S_OK));
}

// Wraps a handler at compile time, giving a plain function pointer that fits the vtable. sd-bus is
// a C library, so an exception must not unwind through it; running out of memory becomes an
// ordinary error reply.
template <sd_bus_message_handler_t Handler>
int Guarded(sd_bus_message* call, void* userdata, sd_bus_error* error) {
  try {
    return Handler(call, userdata, error);
  } catch (const std::bad_alloc&) {
    return ReplyHResultError(call, E_OUTOFMEMORY, nullptr, "");
  }
}

// Signatures and parameter names here are what introspection shows, and each must match the format
// string its handler reads or appends. The unprivileged flag lets ordinary users call the methods;
// without it sd-bus demands privileges on the system bus.
constexpr sd_bus_vtable kFactoryVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD_WITH_NAMES("CreateInstance", "s", SD_BUS_PARAM(class_id), "io",
                             SD_BUS_PARAM(hr) SD_BUS_PARAM(object), &Guarded<CreateInstanceCall>,
                             SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD_WITH_NAMES("Release", "ou", SD_BUS_PARAM(object) SD_BUS_PARAM(count), "i",
                             SD_BUS_PARAM(hr), &Guarded<ReleaseCall>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD_WITH_NAMES("Interfaces", "o", SD_BUS_PARAM(object), "ias",
                             SD_BUS_PARAM(hr) SD_BUS_PARAM(interfaces), &Guarded<InterfacesCall>,
                             SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

// The handlers depend on these argument orders: Advise takes a sink path last and returns the
// cookie, and Unadvise takes that cookie in the sink's place.
constexpr sd_bus_vtable kEventsVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD_WITH_NAMES("Advise", "oso",
                             SD_BUS_PARAM(object) SD_BUS_PARAM(event_interface) SD_BUS_PARAM(sink),
                             "iu", SD_BUS_PARAM(hr) SD_BUS_PARAM(cookie), &Guarded<AdviseCall>,
                             SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD_WITH_NAMES(
        "Unadvise", "osu", SD_BUS_PARAM(object) SD_BUS_PARAM(event_interface) SD_BUS_PARAM(cookie),
        "i", SD_BUS_PARAM(hr), &Guarded<UnadviseCall>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

// Holds a signal only, so no handler or userdata is involved; a sender of the signal must keep to
// the ssu signature declared here.
constexpr sd_bus_vtable kBroadcastVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_SIGNAL_WITH_NAMES(
        "Message", "ssu",
        SD_BUS_PARAM(message_name) SD_BUS_PARAM(context_id) SD_BUS_PARAM(change_kind), 0),
    SD_BUS_VTABLE_END,
};

}  // namespace

// Registers three interfaces on the same path. Each slot keeps its registration alive, so the
// caller must keep the vector for as long as the interfaces are served, and the bridge must
// outlive those slots because sd-bus stores its raw pointer.
int AddClassFactoryObject(ServiceBridge* bridge, std::vector<SlotHandle>* slots) {
  sd_bus_slot* raw = nullptr;
  int r = sd_bus_add_object_vtable(bridge->bus(), &raw, kRootPath, kClassFactoryInterface,
                                   kFactoryVtable, bridge);
  if (r < 0) return r;
  // Stored before the next registration reuses raw. If a later one fails, the slots added so far
  // stay in the caller's vector.
  slots->emplace_back(raw);
  r = sd_bus_add_object_vtable(bridge->bus(), &raw, kRootPath, kEventsInterface, kEventsVtable,
                               bridge);
  if (r < 0) return r;
  slots->emplace_back(raw);
  r = sd_bus_add_object_vtable(bridge->bus(), &raw, kRootPath, kBroadcastInterface,
                               kBroadcastVtable, nullptr);
  if (r < 0) return r;
  slots->emplace_back(raw);
  return 0;
}

}  // namespace ctxmgr::bus
