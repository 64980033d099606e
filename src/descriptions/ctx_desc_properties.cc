// CQXKVOCtxDesc's registry-backed properties and function data: each get and each put reads or
// writes one value of the context's key (or of one of its function keys) and keeps nothing.
#include <string>

#include "context/context_reg_value.h"
#include "descriptions/ctx_desc.h"
#include "foundation/decimal_text.h"
#include "platform/object/guard_memory.h"

namespace ctxmgr {
namespace {

// The leading backslash gives the same form that GetFunctionData builds from a caller's function
// name, so asking it for "1284.4" and "ConnectionType" reads the same value as get_ConnectionType.
constexpr char16_t kConnectionFunction[] = u"\\1284.4";
constexpr char16_t kConnectionKeyword[] = u"ConnectionType";

// The number a stored text gives; E_FAIL when the value is missing or empty.
[[nodiscard]] HRESULT NumberOf(HRESULT read, const object::UniqueBstr& text, LONG* out) {
  // Whatever code the read failed with is replaced by E_FAIL, and the output is left untouched.
  // get_IsAutoStarted relies on this one code to recognise a missing value.
  if (FAILED(read) || text.view().empty()) return E_FAIL;
  *out = ParseLeadingDecimal(text.view());
  return S_OK;
}

// Numbers are stored as decimal text, 12 as "12", which is the form NumberOf parses back. The
// caller checks the stale flag first, as nothing here does.
[[nodiscard]] HRESULT WriteDecimal(BSTR context_id, QXKVO_RegPathEnum kind, const OLECHAR* append,
                                   const OLECHAR* value_name, LONG value) {
  // Declared outside the lambda because the write at the end still needs the text.
  object::UniqueBstr text;
  const HRESULT formatted = object::GuardMemory([&] {
    text = object::UniqueBstr::From(FormatDecimal(value));
    return text.is_null() ? E_OUTOFMEMORY : S_OK;
  });
  if (FAILED(formatted)) return formatted;
  return SetContextRegValue(context_id, kind, append, value_name, text.get());
}

}  // namespace

// A failed read is not an error for a string: the output keeps what the caller passed.
HRESULT CQXKVOCtxDesc::ReadText(const char16_t* value_name, BSTR* out) {
  // The stale check comes before the pointer check here and in the other accessors, so a stale
  // description answers kStaleResult even for a null output.
  if (FAILED(RefusalWhenStale())) return kStaleResult;
  if (out == nullptr) return E_POINTER;
  // The data file's value name is null until an ID has supplied one. Reading then counts as having
  // no value and succeeds, whereas WriteText fails with E_FAIL because it has nowhere to store the
  // text.
  if (value_name == nullptr) return S_OK;
  const HRESULT read = GetContextRegValue(context_id_.get(), path_kind_, nullptr, value_name, out);
  // Only running out of memory is reported. A caller that must tell a missing value from a present
  // one has to clear its output first, as CreateContextInfo does by passing fresh null strings.
  return read == E_OUTOFMEMORY ? read : S_OK;
}

HRESULT CQXKVOCtxDesc::WriteText(const char16_t* value_name, BSTR text) {
  if (FAILED(RefusalWhenStale())) return kStaleResult;
  if (value_name == nullptr) return E_FAIL;
  return SetContextRegValue(context_id_.get(), path_kind_, nullptr, value_name, text);
}

// Unlike ReadText, a missing or empty value is a failure here, since a number has no natural empty
// form.
HRESULT CQXKVOCtxDesc::ReadNumber(const char16_t* value_name, LONG* out) {
  if (FAILED(RefusalWhenStale())) return kStaleResult;
  if (out == nullptr) return E_POINTER;
  object::UniqueBstr text;
  // The text is filled by the read in the first argument and handed on by reference, so NumberOf
  // sees the stored value whichever argument is evaluated first.
  return NumberOf(
      GetContextRegValue(context_id_.get(), path_kind_, nullptr, value_name, text.put()), text,
      out);
}

// The name is not checked for null as in WriteText; the callers pass literals.
HRESULT CQXKVOCtxDesc::WriteNumber(const char16_t* value_name, LONG value) {
  if (FAILED(RefusalWhenStale())) return kStaleResult;
  return WriteDecimal(context_id_.get(), path_kind_, nullptr, value_name, value);
}

HRESULT CQXKVOCtxDesc::get_InstallIndex(LONG* plInstallIndex) {
  return ReadNumber(u"InstallIndex", plInstallIndex);
}
HRESULT CQXKVOCtxDesc::put_InstallIndex(LONG lInstallIndex) {
  return WriteNumber(u"InstallIndex", lInstallIndex);
}
HRESULT CQXKVOCtxDesc::get_OSDeviceString(BSTR* pbstrOSDeviceString) {
  return ReadText(u"OSDeviceString", pbstrOSDeviceString);
}
HRESULT CQXKVOCtxDesc::put_OSDeviceString(BSTR bstrOSDeviceString) {
  return WriteText(u"OSDeviceString", bstrOSDeviceString);
}
HRESULT CQXKVOCtxDesc::get_BaselineDataFileName(BSTR* pbstrBaselineDataFileName) {
  return ReadText(u"BaselineDataFileName", pbstrBaselineDataFileName);
}
HRESULT CQXKVOCtxDesc::put_BaselineDataFileName(BSTR bstrBaselineDataFileName) {
  return WriteText(u"BaselineDataFileName", bstrBaselineDataFileName);
}
// The value name depends on the context ID: for the instance "#A#B#usb1/1-2" it is
// "InstanceIDCtxInfoFile". A changed ID can therefore redirect both this get and the put below to
// another value.
HRESULT CQXKVOCtxDesc::get_DataFileName(BSTR* pbstrDataFileName) {
  return ReadText(data_file_value_name_, pbstrDataFileName);
}
// CreateContextInfo also calls this, to store the file name that a newly created plug-in reports.
HRESULT CQXKVOCtxDesc::put_DataFileName(BSTR bstrDataFileName) {
  return WriteText(data_file_value_name_, bstrDataFileName);
}
HRESULT CQXKVOCtxDesc::get_ServiceID(BSTR* pbstrServiceID) {
  return ReadText(u"ServiceID", pbstrServiceID);
}
HRESULT CQXKVOCtxDesc::put_ServiceID(BSTR bstrServiceID) {
  return WriteText(u"ServiceID", bstrServiceID);
}
HRESULT CQXKVOCtxDesc::get_SerialNumber(BSTR* pbstrSerialNumber) {
  return ReadText(u"SerialNumber", pbstrSerialNumber);
}
HRESULT CQXKVOCtxDesc::put_SerialNumber(BSTR bstrSerialNumber) {
  return WriteText(u"SerialNumber", bstrSerialNumber);
}
// CreateContextInfo passes this value and the baseline data file name to a new plug-in once, so a
// later put does not reach a plug-in that already exists.
HRESULT CQXKVOCtxDesc::get_Derivative(BSTR* pbstrDerivative) {
  return ReadText(u"Derivative", pbstrDerivative);
}
HRESULT CQXKVOCtxDesc::put_Derivative(BSTR bstrDerivative) {
  return WriteText(u"Derivative", bstrDerivative);
}
HRESULT CQXKVOCtxDesc::get_AvailableFunctions(LONG* plAvailableFunctions) {
  return ReadNumber(u"AvailableFunctions", plAvailableFunctions);
}
HRESULT CQXKVOCtxDesc::put_AvailableFunctions(LONG lAvailableFunctions) {
  return WriteNumber(u"AvailableFunctions", lAvailableFunctions);
}

// A context without an "AutoStart" value is started automatically.
HRESULT CQXKVOCtxDesc::get_IsAutoStarted(LONG* pbIsAutoStarted) {
  // A null pointer comes back as E_POINTER and leaves at the next line, so the default is stored
  // only through a pointer that ReadNumber has accepted. A stored "0" is read successfully and
  // stays 0; an empty text counts as missing and gives 1.
  const HRESULT read = ReadNumber(u"AutoStart", pbIsAutoStarted);
  if (read != E_FAIL) return read;
  *pbIsAutoStarted = 1;
  return S_OK;
}
HRESULT CQXKVOCtxDesc::put_IsAutoStarted(LONG bIsAutoStarted) {
  return WriteNumber(u"AutoStart", bIsAutoStarted);
}

// The connection type is the datum "ConnectionType" of the function "1284.4", so only a device
// instance has one. The value is not checked against the enumeration.
HRESULT CQXKVOCtxDesc::get_ConnectionType(QXKVO_ConnectionTypeEnum* peConnectionType) {
  // The checks are repeated because ReadNumber cannot be used: it reads the context's own key, and
  // this value lies in a function key below it.
  if (FAILED(RefusalWhenStale())) return kStaleResult;
  if (peConnectionType == nullptr) return E_POINTER;
  object::UniqueBstr text;
  // Parsed into a local LONG, so the caller's enumeration is written only on success and keeps its
  // old value otherwise.
  LONG value = 0;
  const HRESULT read =
      NumberOf(GetContextRegValue(context_id_.get(), QXKVO_RegPathFunctions, kConnectionFunction,
                                  kConnectionKeyword, text.put()),
               text, &value);
  if (SUCCEEDED(read)) *peConnectionType = static_cast<QXKVO_ConnectionTypeEnum>(value);
  return read;
}

HRESULT CQXKVOCtxDesc::put_ConnectionType(QXKVO_ConnectionTypeEnum eConnectionType) {
  if (FAILED(RefusalWhenStale())) return kStaleResult;
  return WriteDecimal(context_id_.get(), QXKVO_RegPathFunctions, kConnectionFunction,
                      kConnectionKeyword, eConnectionType);
}

// Failures of the read are returned as they are, unlike in ReadText, so a caller can tell that a
// function or keyword has no data.
HRESULT CQXKVOCtxDesc::GetFunctionData(BSTR bstrFunctionName, BSTR bstrDataKeyword,
                                       BSTR* pbstrData) {
  if (FAILED(RefusalWhenStale())) return kStaleResult;
  if (pbstrData == nullptr) return E_POINTER;
  return object::GuardMemory([&] {
    // The name becomes a subkey by the added backslash, "1284.4" turning into "\1284.4". Building
    // these strings can run out of memory, which is why it happens inside GuardMemory.
    const std::u16string function = u"\\" + std::u16string(object::BstrView(bstrFunctionName));
    const std::u16string keyword(object::BstrView(bstrDataKeyword));
    return GetContextRegValue(context_id_.get(), QXKVO_RegPathFunctions, function.c_str(),
                              keyword.c_str(), pbstrData);
  });
}

// The path is built exactly as in GetFunctionData; the two must stay alike, or data written here
// would not be found there.
HRESULT CQXKVOCtxDesc::SetFunctionData(BSTR bstrFunctionName, BSTR bstrDataKeyword, BSTR bstrData) {
  if (FAILED(RefusalWhenStale())) return kStaleResult;
  return object::GuardMemory([&] {
    const std::u16string function = u"\\" + std::u16string(object::BstrView(bstrFunctionName));
    const std::u16string keyword(object::BstrView(bstrDataKeyword));
    return SetContextRegValue(context_id_.get(), QXKVO_RegPathFunctions, function.c_str(),
                              keyword.c_str(), bstrData);
  });
}

}  // namespace ctxmgr
