/*
 * Runs COM-style calls over one sd-bus connection and brings the service's events back to local
 * sinks. A call becomes a message, Send processes the connection until the answer is in, and the
 * reply's values move into the caller's out slots. Objects cross as paths: remote_paths_ finds the
 * path of a proxy, and locals_ holds the client's own objects that the service can address.
 * Incoming signals pass through OnMessage, which checks path and sender, to DeliverToLocal, which
 * invokes the sink or counts a release.
 */
#include "bus/bus_client.h"

#include <array>
#include <cstdarg>
#include <cstring>
#include <new>

#include "bus/bus_contract.h"
#include "bus/bus_values.h"
#include "bus/hresult_error.h"
#include "bus/remote_object.h"
#include "platform/object/dispatch.h"
#include "platform/text/utf.h"

namespace ctxmgr::bus {

namespace {

// Lets AppendValue and ReadValue turn objects into paths and back through the client's tables. It
// holds a plain reference, so it lives just for one call or one event.
class ClientPaths final : public ObjectPaths {
 public:
  explicit ClientPaths(BusClient& client) : client_(client) {}
  HRESULT PathOf(IUnknown* object, std::string* path) override {
    return client_.PathOf(object, path);
  }
  HRESULT ObjectAt(const char* path, IUnknown** object) override {
    return client_.ProxyFor(path, object);
  }

 private:
  BusClient& client_;
};

struct Pending {
  MessageHandle reply;
  bool done = false;
};

// sd-bus drops its own reference after this callback, so the reply is kept with a new one. A
// timed-out call also ends here, with an error reply, so done becomes true in that case too.
int OnReply(sd_bus_message* reply, void* userdata, sd_bus_error*) {
  auto* pending = static_cast<Pending*>(userdata);
  pending->reply.reset(sd_bus_message_ref(reply));
  pending->done = true;
  return 0;
}

// Moves a value read from a reply into the caller's out slot.
void Store(VARIANT& value, const VARIANT& slot) {
  // The mask strips the by-reference flag: a slot of type 0x4003 (VT_BYREF with VT_I4) selects
  // VT_I4, 3.
  switch (slot.vt & VT_TYPEMASK) {
    case VT_VARIANT:
      *slot.pvarVal = value;
      break;
    case VT_BSTR:
      *slot.pbstrVal = value.bstrVal;
      break;
    case VT_I4:
      *slot.plVal = value.lVal;
      break;
    case VT_BOOL:
      *slot.pboolVal = value.boolVal;
      break;
    default:  // VT_DISPATCH, VT_UNKNOWN
      *slot.ppunkVal = value.punkVal;
      break;
  }
  // The caller's slot now owns the string or object. Emptying the value keeps the VariantClear
  // that follows in Call from freeing it a second time.
  VariantInit(&value);
}

}  // namespace

HRESULT BusClient::Connect(const char* where, std::shared_ptr<const TypeRegistry> types,
                           std::shared_ptr<BusClient>* client, const char* service) {
  // The constructor is private, which rules out make_shared; nothrow turns a failed allocation of
  // the client into an error code.
  std::shared_ptr<BusClient> made(new (std::nothrow) BusClient());
  if (!made) return E_OUTOFMEMORY;
  made->types_ = std::move(types);
  made->service_ = service != nullptr ? service : kServiceName;
  int r = OpenBus(where, &made->bus_);
  if (r < 0) return HResultFromErrno(r);
  sd_bus_slot* filter = nullptr;
  // The filter gets the bare address of the heap object, which stays the same when the shared_ptr
  // moves to the caller.
  if ((r = sd_bus_add_filter(made->bus_.get(), &filter, &BusClient::OnMessage, made.get())) < 0) {
    return HResultFromErrno(r);
  }
  made->filter_.reset(filter);
  *client = std::move(made);
  return S_OK;
}

BusClient::~BusClient() {
  // Nothing of ours stays exported once the connection closes.
  locals_.clear();
}

HRESULT BusClient::Send(sd_bus_message* call, MessageHandle* reply) {
  // Without a reply, S_OK says just that the message was accepted for sending, not that the
  // service acted on it.
  if (reply == nullptr) {
    sd_bus_message_set_expect_reply(call, 0);
    return sd_bus_send(bus_.get(), call, nullptr) < 0 ? RPC_E_DISCONNECTED : S_OK;
  }
  Pending pending;
  sd_bus_slot* raw = nullptr;
  int r = sd_bus_call_async(bus_.get(), &raw, call, &OnReply, &pending, kCallTimeoutMicroseconds);
  if (r < 0) return HResultFromErrno(r);
  // Declared after pending and so destroyed first: on an early return the outstanding call is
  // cancelled before the Pending that OnReply would write to is gone.
  SlotHandle slot(raw);
  while (!pending.done) {
    r = sd_bus_process(bus_.get(), nullptr);
    if (r < 0) return RPC_E_DISCONNECTED;
    // One step may have handled another message than the answer, so done is tested again before
    // waiting; waiting right away could sleep with the answer already queued.
    if (r > 0) continue;
    // The wait needs no limit of its own, since sd-bus wakes it when the call's timeout runs out.
    if (sd_bus_wait(bus_.get(), UINT64_MAX) < 0) return RPC_E_DISCONNECTED;
  }
  if (sd_bus_message_is_method_error(pending.reply.get(), nullptr)) {
    return HResultFromErrorReply(pending.reply.get());
  }
  // Signals carry the sender's unique name, such as :1.42, and not the well-known name in
  // service_. The first successful answer supplies it; until then OnMessage drops every signal
  // sent to a client path.
  if (service_owner_.empty()) {
    if (const char* sender = sd_bus_message_get_sender(pending.reply.get()))
      service_owner_ = sender;
  }
  *reply = std::move(pending.reply);
  return S_OK;
}

HRESULT BusClient::RootCall(const char* interface, const char* member, const char* signature,
                            MessageHandle* reply, ...) {
  sd_bus_message* raw = nullptr;
  int r = sd_bus_message_new_method_call(bus_.get(), &raw, service_.c_str(), kRootPath, interface,
                                         member);
  if (r < 0) return HResultFromErrno(r);
  MessageHandle call(raw);
  va_list arguments;
  va_start(arguments, reply);
  // The arguments must match the signature in number and width: "osu" takes two strings and one
  // 32-bit unsigned value. The message copies the strings.
  r = sd_bus_message_appendv(call.get(), signature, arguments);
  va_end(arguments);
  if (r < 0) return HResultFromErrno(r);
  return Send(call.get(), reply);
}

HRESULT BusClient::CreateInstance(std::u16string_view class_id, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  const std::string text = text::Utf16ToUtf8(class_id);
  MessageHandle reply;
  HRESULT hr = RootCall(kClassFactoryInterface, "CreateInstance", "s", &reply, text.c_str());
  if (FAILED(hr)) return hr;
  int32_t code = 0;
  const char* path = nullptr;
  // The path points into the reply, so the reply must outlive the ProxyFor call.
  if (sd_bus_message_read(reply.get(), "io", &code, &path) < 0) return E_FAIL;
  ComPtr<IUnknown> created;
  if (FAILED(hr = ProxyFor(path, created.GetAddressOf()))) return hr;
  // The caller's reference comes from this query; if the interface is refused, releasing created
  // gives up the one taken here.
  return created->QueryInterface(iid, object);
}

HRESULT BusClient::Call(const std::string& path, const BusInterface& type, std::size_t index,
                        VARIANT* arguments) {
  const BusMember& member = type.members[index];
  const auto params = member.info->params;
  // Out slots for strings and objects are nulled before any step that can fail, so after an error
  // the caller finds null there and not a stale pointer.
  for (std::size_t i = 0; i < params.size(); ++i) {
    if ((params[i].flags & object::kParamOut) == 0) continue;
    if (arguments[i].byref == nullptr) return E_POINTER;
    if (params[i].vt == VT_BSTR || params[i].vt == VT_DISPATCH || params[i].vt == VT_UNKNOWN) {
      *static_cast<void**>(arguments[i].byref) = nullptr;
    }
  }
  sd_bus_message* raw = nullptr;
  int r = sd_bus_message_new_method_call(bus_.get(), &raw, service_.c_str(), path.c_str(),
                                         type.name.c_str(), member.name.c_str());
  if (r < 0) return HResultFromErrno(r);
  MessageHandle call(raw);
  ClientPaths paths(*this);
  for (std::size_t i = 0; i < params.size(); ++i) {
    if ((params[i].flags & object::kParamOut) != 0) continue;
    const HRESULT appended = AppendValue(call.get(), params[i], arguments[i], paths);
    if (FAILED(appended)) return appended;
  }
  MessageHandle reply;
  HRESULT hr = Send(call.get(), &reply);
  if (FAILED(hr)) return hr;
  int32_t code = 0;
  // A reply holds the method's own result code first, then the out values in parameter order.
  if (sd_bus_message_read_basic(reply.get(), 'i', &code) < 0) return E_FAIL;
  std::array<VARIANT, object::DispatchArguments::kMaxParams> values;
  std::size_t read = 0;
  ReadBudget budget;
  hr = S_OK;
  for (std::size_t i = 0; i < params.size() && SUCCEEDED(hr); ++i) {
    VariantInit(&values[i]);
    read = i + 1;
    if ((params[i].flags & object::kParamOut) == 0) continue;
    hr = ReadValue(reply.get(), params[i], paths, &budget, &values[i]);
  }
  // Values are stored after all of them have been read, so a bad reply fills no slot. With one in
  // and two out parameters and a failure at the last, read is 3: all three values are cleared and
  // none is stored.
  for (std::size_t i = 0; i < read; ++i) {
    if (SUCCEEDED(hr) && (params[i].flags & object::kParamOut) != 0) Store(values[i], arguments[i]);
    VariantClear(&values[i]);
  }
  // The method's code is passed on as it came, so S_FALSE (1) stays distinct from S_OK.
  return FAILED(hr) ? hr : code;
}

HRESULT BusClient::Advise(IUnknown* source, REFIID event_iid, IUnknown* sink, DWORD* cookie) {
  if (source == nullptr || sink == nullptr || cookie == nullptr) return E_POINTER;
  *cookie = 0;
  const BusInterface* type = types_->ByIid(event_iid);
  std::string source_path;
  std::string sink_path;
  ComPtr<IUnknown> identity;
  // remote_paths_ is keyed by the IUnknown pointer, which COM keeps the same whichever interface
  // of the proxy the caller holds.
  source->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(identity.GetAddressOf()));
  const auto remote = remote_paths_.find(identity.Get());
  if (type == nullptr || !type->is_event || remote == remote_paths_.end()) return E_INVALIDARG;
  // The sink gets its path after the source and event type are accepted, so a call refused for
  // those exports nothing.
  HRESULT hr = PathOf(sink, &sink_path);
  if (FAILED(hr)) return hr;
  MessageHandle reply;
  hr = RootCall(kEventsInterface, "Advise", "oso", &reply, remote->second.c_str(),
                type->name.c_str(), sink_path.c_str());
  int32_t code = 0;
  uint32_t made = 0;
  if (SUCCEEDED(hr) && sd_bus_message_read(reply.get(), "iu", &code, &made) < 0) hr = E_FAIL;
  // On a failure too, the service's release of the sink comes as Released.
  if (FAILED(hr)) return hr;
  *cookie = made;
  return S_OK;
}

HRESULT BusClient::Unadvise(IUnknown* source, REFIID event_iid, DWORD cookie) {
  if (source == nullptr) return E_POINTER;
  const BusInterface* type = types_->ByIid(event_iid);
  ComPtr<IUnknown> identity;
  source->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(identity.GetAddressOf()));
  const auto remote = remote_paths_.find(identity.Get());
  if (type == nullptr || !type->is_event || remote == remote_paths_.end()) return E_INVALIDARG;
  // The reply is requested though its content isn't read: it makes Send wait and report the
  // service's error.
  MessageHandle reply;
  return RootCall(kEventsInterface, "Unadvise", "osu", &reply, remote->second.c_str(),
                  type->name.c_str(), static_cast<uint32_t>(cookie));
}

int BusClient::ProcessPending() {
  int processed = 0;
  for (;;) {
    const int r = sd_bus_process(bus_.get(), nullptr);
    if (r < 0) return r;
    if (r == 0) return processed;
    ++processed;
  }
}

// A timeout is no error: ProcessPending then finds nothing and gives 0.
int BusClient::WaitAndProcess(std::uint64_t timeout) {
  const int r = sd_bus_wait(bus_.get(), timeout);
  if (r < 0) return r;
  return ProcessPending();
}

int BusClient::OnMessage(sd_bus_message* message, void* userdata, sd_bus_error*) {
  auto* self = static_cast<BusClient*>(userdata);
  // Returning 0 passes a message on to the connection's other handlers; 1 ends its handling here.
  if (!sd_bus_message_is_signal(message, nullptr, nullptr)) return 0;
  const char* path = sd_bus_message_get_path(message);
  const std::size_t prefix = std::strlen(kClientPathPrefix);
  if (path == nullptr || std::strncmp(path, kClientPathPrefix, prefix) != 0) return 0;
  const char* sender = sd_bus_message_get_sender(message);
  // Only the service this client talks to reaches its objects.
  if (sender == nullptr || self->service_owner_ != sender) return 1;
  // sd-bus is C code, so an exception must not unwind through it.
  try {
    self->DeliverToLocal(message);
  } catch (const std::bad_alloc&) {
    // An event that cannot be delivered for want of memory is dropped, as a lost signal.
  }
  return 1;
}

int BusClient::DeliverToLocal(sd_bus_message* message) {
  const auto local = locals_.find(sd_bus_message_get_path(message));
  if (local == locals_.end()) return 0;
  const char* interface = sd_bus_message_get_interface(message);
  const char* member_name = sd_bus_message_get_member(message);
  if (std::strcmp(interface, kClientObjectInterface) == 0) {
    // Each Released signal takes one off the count: an object handed out twice stays after the
    // first and goes with the second.
    if (std::strcmp(member_name, kReleasedSignal) == 0 && --local->second.handed_out == 0) {
      // The reference is moved out first, so the object's own release comes at the end of the
      // block, when both maps have already forgotten it.
      ComPtr<IUnknown> object = std::move(local->second.object);
      local_paths_.erase(object.Get());
      locals_.erase(local);
    }
    return 0;
  }
  const BusInterface* type = types_->ByName(interface);
  const BusMember* member = type == nullptr || !type->is_event ? nullptr : type->Find(member_name);
  if (member == nullptr) return 0;
  // This reference keeps the sink alive through Invoke, even if its entry in locals_ goes away
  // meanwhile.
  ComPtr<IDispatch> sink;
  if (FAILED(local->second.object->QueryInterface(type->table->iid,
                                                  reinterpret_cast<void**>(sink.GetAddressOf())))) {
    return 0;
  }
  const auto params = member->info->params;
  std::array<VARIANT, object::DispatchArguments::kMaxParams> arguments;
  ClientPaths paths(*this);
  ReadBudget budget;
  std::size_t read = 0;
  HRESULT hr = S_OK;
  for (; read < params.size() && SUCCEEDED(hr); ++read) {
    // DISPPARAMS wants the last argument first. With three parameters, the first value read goes
    // to slot 2, the second to 1 and the third to 0.
    hr = ReadValue(message, params[read], paths, &budget, &arguments[params.size() - 1 - read]);
  }
  if (SUCCEEDED(hr)) {
    DISPPARAMS dispatch_params = {arguments.data() + params.size() - read, nullptr,
                                  static_cast<UINT>(read), 0};
    // A signal has no answer, so what the sink returns is received here and discarded.
    object::UniqueVariant result;
    sink->Invoke(member->info->dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD,
                 &dispatch_params, result.put(), nullptr, nullptr);
  }
  for (std::size_t i = 0; i < read; ++i) VariantClear(&arguments[params.size() - 1 - i]);
  return 0;
}

}  // namespace ctxmgr::bus
