/*
 * Puts the exported objects on the bus and turns incoming method calls into invocations of their
 * interfaces. Start registers the two fixed objects and one vtable for each interface that is not
 * an event interface. For a call, sd-bus asks FindObject for the interface the sender holds at
 * that path and passes the pointer to OnMethod, which takes on the caller's identity and runs
 * Dispatch. Dispatch reads the arguments, invokes the member and answers through Reply or with an
 * error reply.
 */
#include "bus/service_bridge.h"

#include <array>
#include <cstring>
#include <new>

#include "bus/bus_contract.h"
#include "bus/bus_values.h"
#include "bus/hresult_error.h"
#include "bus/service_paths.h"
#include "platform/files/caller_identity.h"
#include "platform/object/error_info.h"

namespace ctxmgr::bus {

namespace {

// Clears the whole entry, unions included. The method offset in particular has to be 0, as sd-bus
// adds it to the pointer from FindObject before passing it to OnMethod.
sd_bus_vtable Zeroed() {
  sd_bus_vtable entry;
  std::memset(&entry, 0, sizeof entry);
  return entry;
}

// The vtable of one interface, built from its table; the texts live in the registry.
std::vector<sd_bus_vtable> BuildVtable(const BusInterface& type, sd_bus_message_handler_t handler) {
  std::vector<sd_bus_vtable> vtable;
  sd_bus_vtable start = Zeroed();
  start.type = _SD_BUS_VTABLE_START;
  start.x.start.element_size = sizeof(sd_bus_vtable);
  start.x.start.features = _SD_BUS_VTABLE_PARAM_NAMES;
  start.x.start.vtable_format_reference = &sd_bus_object_vtable_format;
  vtable.push_back(start);
  for (const BusMember& member : type.members) {
    sd_bus_vtable method = Zeroed();
    method.type = _SD_BUS_VTABLE_METHOD;
    // Every local user may call; what a call may do is the objects' own concern.
    method.flags = SD_BUS_VTABLE_UNPRIVILEGED;
    method.x.method.member = member.name.c_str();
    method.x.method.signature = member.in_signature.c_str();
    method.x.method.result = member.out_signature.c_str();
    method.x.method.handler = handler;
    method.x.method.names = member.arg_names.c_str();
    vtable.push_back(method);
  }
  sd_bus_vtable end = Zeroed();
  end.type = _SD_BUS_VTABLE_END;
  vtable.push_back(end);
  return vtable;
}

// The values of one call: the arguments it read and the slots of its outputs, cleared on exit.
struct CallValues {
  // Only the first `count` slots are initialised; the rest must not be read or cleared.
  std::array<VARIANT, object::DispatchArguments::kMaxParams> values;
  std::array<VARIANT, object::DispatchArguments::kMaxParams> arguments;  // reversed, for Invoke
  std::size_t count = 0;

  explicit CallValues(std::size_t params) : count(params) {
    for (std::size_t i = 0; i < count; ++i) VariantInit(&values[i]);
  }
  CallValues(const CallValues&) = delete;
  CallValues& operator=(const CallValues&) = delete;
  ~CallValues() {
    // Only `values` is cleared: `arguments` holds plain copies of these variants or pointers into
    // them, and clearing both would free the same contents twice.
    for (std::size_t i = 0; i < count; ++i) VariantClear(&values[i]);
  }
};

// The body is the HRESULT, then the out parameters in declared order, with the return value taken
// from `result`. For parameters (in a, out b, retval c) the reply carries the code, b and c. The
// code is sent because a success may be other than S_OK.
int Reply(sd_bus_message* call, const object::MemberInfo& member, HRESULT hr, CallValues& values,
          const VARIANT& result, ObjectPaths& paths) {
  sd_bus_message* raw = nullptr;
  int r = sd_bus_message_new_method_return(call, &raw);
  if (r < 0) return r;
  MessageHandle reply(raw);
  const int32_t code = hr;
  if ((r = sd_bus_message_append_basic(reply.get(), 'i', &code)) < 0) return r;
  for (std::size_t i = 0; i < member.params.size(); ++i) {
    const object::ParamInfo& param = member.params[i];
    if ((param.flags & object::kParamOut) == 0) continue;
    const VARIANT& value = (param.flags & object::kParamRetval) != 0 ? result : values.values[i];
    const HRESULT appended = AppendValue(reply.get(), param, value, paths);
    // The half-built reply is dropped with its handle, and the call is answered with an error
    // instead.
    if (FAILED(appended)) return ReplyHResultError(call, appended, nullptr, "the reply's objects");
  }
  return sd_bus_send(nullptr, reply.get(), nullptr);
}

int Dispatch(sd_bus_message* call, const ExportedInterface& target) {
  const BusMember* member = target.type->Find(sd_bus_message_get_member(call));
  if (member == nullptr) {
    return sd_bus_reply_method_errorf(call, SD_BUS_ERROR_UNKNOWN_METHOD, "no member %s",
                                      sd_bus_message_get_member(call));
  }
  const object::MemberInfo& info = *member->info;
  const std::size_t count = info.params.size();
  const bool has_retval = count != 0 && (info.params[count - 1].flags & object::kParamRetval) != 0;
  // A trailing return value goes through the result variant, not the argument list: three
  // parameters of which the last is the return value give 2 passed.
  const std::size_t passed = has_retval ? count - 1 : count;
  ServicePaths paths(*target.object->bridge, sd_bus_message_get_sender(call));
  CallValues values(count);
  // One budget serves all arguments of the call, and its `problem` becomes the error text when
  // reading one of them fails.
  ReadBudget budget;
  for (std::size_t i = 0; i < passed; ++i) {
    const object::ParamInfo& param = info.params[i];
    VARIANT& value = values.values[i];
    // IDispatch takes arguments last to first: with 3 passed, parameter 0 goes to slot 2 and
    // parameter 2 to slot 0.
    VARIANT& argument = values.arguments[passed - 1 - i];
    if ((param.flags & object::kParamOut) == 0) {
      const HRESULT hr = ReadValue(call, param, paths, &budget, &value);
      if (FAILED(hr)) return ReplyHResultError(call, hr, nullptr, budget.problem);
      argument = value;
      continue;
    }
    // An out slot: the method writes into the value, which then owns what it wrote.
    VariantInit(&argument);
    if (param.vt == VT_VARIANT) {
      argument.vt = VT_BYREF | VT_VARIANT;
      argument.pvarVal = &value;
    } else {
      // The type is set beforehand so that VariantClear knows how to free what the method writes.
      value.vt = param.vt;
      argument.vt = static_cast<VARTYPE>(VT_BYREF | param.vt);
      // The union members of a VARIANT share one address, so this pointer serves for whichever
      // type vt names.
      argument.byref = &value.lVal;
    }
  }
  // A put takes its value (the last argument, first in the reversed list) as a named argument.
  static DISPID put_name = DISPID_PROPERTYPUT;
  const bool put = info.kind == object::MemberKind::kPropertyPut && passed != 0;
  DISPPARAMS params = {values.arguments.data(), put ? &put_name : nullptr,
                       static_cast<UINT>(passed), put ? 1u : 0u};
  object::UniqueVariant result;
  UINT argument_error = 0;
  // A record left by an earlier call must not pass for this one's.
  SetErrorInfo(0, nullptr);
  const HRESULT hr = object::InvokeMember(info, target.pointer, &params,
                                          has_retval ? result.put() : nullptr, &argument_error);
  if (FAILED(hr)) {
    ComPtr<IErrorInfo> record;
    // This takes the record off the thread. Without one, `record` stays null and the error reply
    // has empty record fields.
    GetErrorInfo(0, record.GetAddressOf());
    return ReplyHResultError(call, hr, record.Get(), "");
  }
  return Reply(call, info, hr, values, *result.get(), paths);
}

}  // namespace

ServiceBridge::ServiceBridge(sd_bus* bus, const TypeRegistry& types)
    : bus_(bus), types_(types), objects_(bus, types, this) {}

ServiceBridge::~ServiceBridge() = default;

int ServiceBridge::Start() {
  int r = AddClassFactoryObject(this, &slots_);
  if (r < 0) return r;
  if ((r = AddServiceObject(this, &slots_)) < 0) return r;
  for (const std::unique_ptr<BusInterface>& type : types_.interfaces()) {
    // ObjectTable::Export skips event interfaces too, so no object could be found for them.
    if (type->is_event) continue;
    vtables_.push_back(BuildVtable(*type, &ServiceBridge::OnMethod));
    sd_bus_slot* slot = nullptr;
    // sd-bus keeps the pointer to the array rather than a copy, so vtables_ has to hold it for as
    // long as the slot lives.
    r = sd_bus_add_fallback_vtable(bus_, &slot, kObjectPathPrefix, type->name.c_str(),
                                   vtables_.back().data(), &ServiceBridge::FindObject, this);
    if (r < 0) return r;
    slots_.emplace_back(slot);
  }
  return 0;
}

// Answers 1 with the pointer that OnMethod receives as its userdata, or 0 when there is no such
// object for this sender. Without a message being handled there is no sender to check, so nothing
// is found.
int ServiceBridge::FindObject(sd_bus* bus, const char* path, const char* interface, void* userdata,
                              void** found, sd_bus_error*) {
  auto* self = static_cast<ServiceBridge*>(userdata);
  sd_bus_message* current = sd_bus_get_current_message(bus);
  const char* sender = current == nullptr ? nullptr : sd_bus_message_get_sender(current);
  if (sender == nullptr) return 0;
  // A path the sender does not hold is answered just like one that does not exist.
  const ExportedObject* object = self->objects_.HeldBy(sender, path);
  const BusInterface* type = self->types_.ByName(interface);
  if (object == nullptr || type == nullptr) return 0;
  const ExportedInterface* exported = object->Find(type);
  if (exported == nullptr) return 0;
  *found = const_cast<ExportedInterface*>(exported);
  return 1;
}

int ServiceBridge::OnMethod(sd_bus_message* call, void* userdata, sd_bus_error*) {
  try {
    const auto& target = *static_cast<const ExportedInterface*>(userdata);
    // The files this call names are opened with the caller's rights, never the service's.
    const files::FileIdentity* caller = target.object->bridge->objects_.CallerOf(call);
    // Refused before any argument is read, because reading may already open files.
    if (caller == nullptr) {
      return ReplyHResultError(call, E_ACCESSDENIED, nullptr, "the caller could not be identified");
    }
    // Lasts until Dispatch has returned, so it covers reading the arguments, the invocation and
    // the reply.
    const files::CallerScope acting_for(*caller);
    return Dispatch(call, target);
  } catch (const std::bad_alloc&) {
    // Answers the caller with a failure it can understand instead of letting the exception unwind
    // into sd-bus, which is C code.
    return ReplyHResultError(call, E_OUTOFMEMORY, nullptr, "");
  }
}

}  // namespace ctxmgr::bus
