/*
 * Carries a failing HRESULT and its error record across the bus and restores them on the other
 * side. The answering side flattens the record into strings inside a D-Bus error. The calling side
 * reads them back, publishes a new record for its thread and returns the original code. Errors
 * raised by the bus itself have no such body and are mapped by name.
 */
#include "bus/hresult_error.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "bus/bus_contract.h"
#include "bus/bus_handles.h"
#include "platform/object/com_ptr.h"
#include "platform/text/utf.h"

namespace ctxmgr::bus {

namespace {

std::string Text(BSTR text) { return text::Utf16ToUtf8(object::BstrView(text)); }

// Groups errors that mean the server is gone or silent under RPC_E_DISCONNECTED, so callers can
// test one code. A null or unlisted name gives E_FAIL.
HRESULT FromBusErrorName(const char* name) {
  static constexpr struct {
    const char* name;
    HRESULT hr;
  } kNames[] = {
      {SD_BUS_ERROR_NO_REPLY, RPC_E_DISCONNECTED},
      {SD_BUS_ERROR_DISCONNECTED, RPC_E_DISCONNECTED},
      {SD_BUS_ERROR_SERVICE_UNKNOWN, RPC_E_DISCONNECTED},
      {SD_BUS_ERROR_NAME_HAS_NO_OWNER, RPC_E_DISCONNECTED},
      {SD_BUS_ERROR_TIMEOUT, RPC_E_DISCONNECTED},
      {SD_BUS_ERROR_ACCESS_DENIED, E_ACCESSDENIED},
      {SD_BUS_ERROR_INVALID_ARGS, E_INVALIDARG},
      {SD_BUS_ERROR_UNKNOWN_OBJECT, E_INVALIDARG},
      {SD_BUS_ERROR_UNKNOWN_METHOD, E_INVALIDARG},
      {SD_BUS_ERROR_UNKNOWN_INTERFACE, E_INVALIDARG},
      {SD_BUS_ERROR_NO_MEMORY, E_OUTOFMEMORY},
  };
  for (const auto& entry : kNames) {
    if (name != nullptr && std::strcmp(name, entry.name) == 0) return entry.hr;
  }
  return E_FAIL;
}

void Publish(const char* interface, const char* source, const char* description) {
  // With nothing to tell, no record is made and the thread's current one is left as it is.
  if (*interface == '\0' && *source == '\0' && *description == '\0') return;
  ComPtr<ICreateErrorInfo> record;
  if (FAILED(CreateErrorInfo(record.GetAddressOf()))) return;
  // Text that does not parse as a GUID, such as the empty string sent when none was known, leaves
  // the record's GUID unset.
  if (const auto iid = object::GuidFromString(text::Utf8ToUtf16(interface))) record->SetGUID(*iid);
  std::u16string source_text = text::Utf8ToUtf16(source);
  std::u16string description_text = text::Utf8ToUtf16(description);
  if (*source != '\0') record->SetSource(source_text.data());
  if (*description != '\0') record->SetDescription(description_text.data());
  ComPtr<IErrorInfo> info;
  if (SUCCEEDED(record.As(&info))) SetErrorInfo(0, info.Get());
}

}  // namespace

// A record's description replaces the problem text when it can be read; otherwise the problem text
// stands.
int ReplyHResultError(sd_bus_message* call, HRESULT hr, IErrorInfo* record,
                      std::string_view problem) {
  std::string interface;
  std::string source;
  std::string description(problem);
  if (record != nullptr) {
    GUID iid{};
    object::UniqueBstr source_text;
    object::UniqueBstr description_text;
    // GUID_NULL means that no interface was named, so it travels as an empty string.
    if (SUCCEEDED(record->GetGUID(&iid)) && iid != GUID_NULL) {
      interface = text::Utf16ToUtf8(object::GuidToString(iid));
    }
    if (SUCCEEDED(record->GetSource(source_text.put()))) source = Text(source_text.get());
    if (SUCCEEDED(record->GetDescription(description_text.put()))) {
      description = Text(description_text.get());
    }
  }
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
  // The leading string is what generic D-Bus tools display, so it joins code and description:
  // E_INVALIDARG with "object: not held" gives "0x80070057: object: not held".
  const std::string message = description.empty() ? code : std::string(code) + ": " + description;
  const sd_bus_error error = {kHResultError, nullptr, 0};
  sd_bus_message* raw = nullptr;
  int result = sd_bus_message_new_method_error(call, &raw, &error);
  if (result < 0) return result;
  MessageHandle reply(raw);
  const int32_t value = hr;
  // The order and types must match the read in HResultFromErrorReply.
  result = sd_bus_message_append(reply.get(), "sisss", message.c_str(), value, interface.c_str(),
                                 source.c_str(), description.c_str());
  if (result < 0) return result;
  return sd_bus_send(nullptr, reply.get(), nullptr);
}

HRESULT HResultFromErrorReply(sd_bus_message* reply) {
  const sd_bus_error* error = sd_bus_message_get_error(reply);
  if (error == nullptr || !sd_bus_error_has_name(error, kHResultError)) {
    return FromBusErrorName(error == nullptr ? nullptr : error->name);
  }
  const char* message = nullptr;
  int32_t hr = 0;
  const char* interface = nullptr;
  const char* source = nullptr;
  const char* description = nullptr;
  // Returns to the start of the body, in case something has already read from the reply.
  sd_bus_message_rewind(reply, 1);
  // A success code inside an error reply contradicts itself, so it becomes E_FAIL; the caller must
  // never take a failed call for a good one.
  if (sd_bus_message_read(reply, "sisss", &message, &hr, &interface, &source, &description) < 0 ||
      SUCCEEDED(hr)) {
    return E_FAIL;
  }
  Publish(interface, source, description);
  return hr;
}

}  // namespace ctxmgr::bus
