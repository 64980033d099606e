/*
 * Moves single values between sd-bus messages and VARIANTs, choosing the wire form from the
 * parameter's declared type. Reading checks each value as it arrives and charges its string bytes
 * to a budget that the caller shares across one call's values. Writing mirrors this and also
 * accepts VARIANTs that refer to their value through a pointer. Objects cross as paths in both
 * directions, translated by the ObjectPaths the caller supplies. Values are consumed and appended
 * at the message's current position, so they must be handled in signature order.
 */
#include "bus/bus_values.h"

#include <cerrno>
#include <cstring>

#include "bus/bus_contract.h"
#include "platform/object/com_ptr.h"
#include "platform/text/utf.h"

namespace ctxmgr::bus {

namespace {

// Records the reason under the parameter's name and yields E_INVALIDARG, so a caller can return
// the result directly. For a parameter named count the text might read "count: not a boolean".
HRESULT Refuse(ReadBudget* budget, const object::ParamInfo& param, std::string_view why) {
  budget->problem = text::Utf16ToUtf8(param.name) + ": " + std::string(why);
  return E_INVALIDARG;
}

// The string is consumed and charged to the budget even when present is false, so the message
// position and the totals stay right for the values after it.
HRESULT ReadText(sd_bus_message* message, const object::ParamInfo& param, ReadBudget* budget,
                 bool present, VARIANT* value) {
  const char* text = nullptr;
  if (sd_bus_message_read_basic(message, 's', &text) < 0)
    return Refuse(budget, param, "not a string");
  // D-Bus strings cannot contain embedded NULs, so strlen gives the full length, and the text
  // stays owned by the message.
  const std::size_t bytes = std::strlen(text);
  if (bytes > kMaxStringBytes) {
    return Refuse(budget, param, "longer than " + std::to_string(kMaxStringBytes) + " bytes");
  }
  // The total runs over the whole call. Four strings of 1048576 bytes reach exactly 4194304 and
  // pass; a fifth holding one byte makes 4194305 and is refused.
  budget->string_bytes += bytes;
  if (budget->string_bytes > kMaxCallBytes) {
    return Refuse(budget, param,
                  "the call's strings exceed " + std::to_string(kMaxCallBytes) + " bytes");
  }
  // The type and a null pointer are set together before any later return, so the VARIANT can be
  // cleared whichever way this ends.
  value->vt = VT_BSTR;
  value->bstrVal = nullptr;
  if (!present) {
    // Absence has a single wire form, (false, ""); a pair such as (false, "abc") is refused rather
    // than having its text dropped.
    if (bytes != 0) return Refuse(budget, param, "an absent string carries no text");
    return S_OK;
  }
  // A present but empty string must still become a non-null BSTR, since null means absent; a null
  // copy can therefore be reported as out of memory.
  object::UniqueBstr copy = object::UniqueBstr::FromUtf8(text);
  if (copy.is_null()) return E_OUTOFMEMORY;
  value->bstrVal = copy.release();
  return S_OK;
}

// Resolves a path to a counted reference that the VARIANT then owns. The type decides which
// interface is stored: VT_UNKNOWN keeps the reference as it came, and other types need IDispatch.
HRESULT ReadObject(sd_bus_message* message, const object::ParamInfo& param, VARTYPE type,
                   ObjectPaths& paths, ReadBudget* budget, VARIANT* value) {
  const char* path = nullptr;
  if (sd_bus_message_read_basic(message, 'o', &path) < 0) {
    return Refuse(budget, param, "not an object path");
  }
  value->vt = type;
  value->punkVal = nullptr;
  // The null path is a valid argument and leaves a null reference of the requested type; ObjectAt
  // must not be asked about it.
  if (std::strcmp(path, kNullPath) == 0) return S_OK;
  ComPtr<IUnknown> object;
  const HRESULT hr = paths.ObjectAt(path, object.GetAddressOf());
  if (FAILED(hr)) {
    // Only E_INVALIDARG is turned into a refusal that names the path. Other failures, such as a
    // lack of memory, pass through unchanged and leave the problem text unset.
    if (hr == E_INVALIDARG)
      return Refuse(budget, param, std::string("no object of yours at ") + path);
    return hr;
  }
  if (type == VT_UNKNOWN) {
    value->punkVal = object.Detach();
    return S_OK;
  }
  // QueryInterface stores a second reference in the VARIANT, while the ComPtr drops the first one
  // on return.
  if (FAILED(object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&value->pdispVal)))) {
    value->pdispVal = nullptr;
    return Refuse(budget, param, "the object has no dispatch interface");
  }
  return S_OK;
}

// Peeks at the contained signature before entering, because the container must be entered with its
// exact contents and the signature then selects the reader.
HRESULT ReadVariant(sd_bus_message* message, const object::ParamInfo& param, ObjectPaths& paths,
                    ReadBudget* budget, VARIANT* value) {
  char type = 0;
  const char* contents = nullptr;
  if (sd_bus_message_peek_type(message, &type, &contents) < 0 || type != 'v' ||
      sd_bus_message_enter_container(message, 'v', contents) < 0) {
    return Refuse(budget, param, "not a variant");
  }
  HRESULT hr = S_OK;
  const std::string_view inner = contents;
  if (inner == "s") {
    hr = ReadText(message, param, budget, true, value);
  } else if (inner == "i") {
    value->vt = VT_I4;
    hr = sd_bus_message_read_basic(message, 'i', &value->lVal) < 0 ? E_INVALIDARG : S_OK;
  } else if (inner == "b") {
    // sd-bus writes a boolean as an int, so it needs an int here; reading into the 16-bit boolVal
    // would overrun it.
    int flag = 0;
    hr = sd_bus_message_read_basic(message, 'b', &flag) < 0 ? E_INVALIDARG : S_OK;
    value->vt = VT_BOOL;
    value->boolVal = flag != 0 ? VARIANT_TRUE : VARIANT_FALSE;
  } else if (inner == "o") {
    // An object inside a variant has no declared interface, so it is delivered as VT_DISPATCH and
    // must support IDispatch.
    hr = ReadObject(message, param, VT_DISPATCH, paths, budget, value);
  } else if (inner == "ay") {
    const void* bytes = nullptr;
    std::size_t size = 0;
    // The empty array stands for VT_EMPTY. A single byte in it is already a refusal, as byte
    // arrays have no other meaning here.
    if (sd_bus_message_read_array(message, 'y', &bytes, &size) < 0 || size != 0) {
      return Refuse(budget, param, "an empty variant is an empty byte array");
    }
    value->vt = VT_EMPTY;
  } else {
    return Refuse(budget, param, "a variant holds s, i, b, o or an empty ay");
  }
  if (FAILED(hr)) return hr;
  // Leaving the container moves the read position past the variant, ready for the next argument.
  return sd_bus_message_exit_container(message) < 0 ? Refuse(budget, param, "malformed variant")
                                                    : S_OK;
}

// sd-bus calls may return positive values on success, so only negative results count as failures.
HRESULT Errno(int result) { return result < 0 ? HResultFromErrno(result) : S_OK; }

// A null object becomes the null path without consulting PathOf, whose contract excludes null.
HRESULT AppendObject(sd_bus_message* message, IUnknown* object, ObjectPaths& paths) {
  if (object == nullptr) return Errno(sd_bus_message_append_basic(message, 'o', kNullPath));
  std::string path;
  const HRESULT hr = paths.PathOf(object, &path);
  if (FAILED(hr)) return hr;
  return Errno(sd_bus_message_append_basic(message, 'o', path.c_str()));
}

HRESULT AppendText(sd_bus_message* message, BSTR text) {
  const std::string utf8 = text::Utf16ToUtf8(object::BstrView(text));
  return Errno(sd_bus_message_append_basic(message, 's', utf8.c_str()));
}

// Chooses the contained signature from the value's own type, since the parameter says only that it
// is a variant.
HRESULT AppendVariant(sd_bus_message* message, const VARIANT& value, ObjectPaths& paths) {
  // A reference to a whole VARIANT is followed one level; the cases below then handle references
  // to a plain value.
  const VARIANT& held = value.vt == (VT_BYREF | VT_VARIANT) ? *value.pvarVal : value;
  HRESULT hr = S_OK;
  // The mask removes VT_BYREF, so a value and a reference to it share a case, and each case tests
  // the flag to pick the right union member.
  switch (held.vt & VT_TYPEMASK) {
    // These three types share one wire form, so VT_NULL or VT_ERROR arrives on the other side as
    // VT_EMPTY.
    case VT_EMPTY:
    case VT_NULL:
    case VT_ERROR:
      if (FAILED(hr = Errno(sd_bus_message_open_container(message, 'v', "ay")))) return hr;
      hr = Errno(sd_bus_message_append_array(message, 'y', nullptr, 0));
      break;
    case VT_BSTR:
      if (FAILED(hr = Errno(sd_bus_message_open_container(message, 'v', "s")))) return hr;
      hr = AppendText(message, (held.vt & VT_BYREF) != 0 ? *held.pbstrVal : held.bstrVal);
      break;
    case VT_BOOL: {
      if (FAILED(hr = Errno(sd_bus_message_open_container(message, 'v', "b")))) return hr;
      // VARIANT_TRUE is -1, while sd-bus takes an int truth value; the comparison yields 0 or 1.
      const int flag = ((held.vt & VT_BYREF) != 0 ? *held.pboolVal : held.boolVal) != 0;
      hr = Errno(sd_bus_message_append_basic(message, 'b', &flag));
      break;
    }
    case VT_DISPATCH:
    case VT_UNKNOWN:
      if (FAILED(hr = Errno(sd_bus_message_open_container(message, 'v', "o")))) return hr;
      // The punkVal members serve VT_DISPATCH too, because IDispatch derives from IUnknown and the
      // pointers share the union's storage.
      hr = AppendObject(message, (held.vt & VT_BYREF) != 0 ? *held.ppunkVal : held.punkVal, paths);
      break;
    default: {
      // Converts before opening the container, so a value that cannot become a 32-bit integer
      // fails without leaving a half-written variant. A VT_UI1 of 200 travels as 200.
      VARIANT number;
      VariantInit(&number);
      if (FAILED(hr = VariantChangeType(&number, &held, 0, VT_I4))) return hr;
      if (FAILED(hr = Errno(sd_bus_message_open_container(message, 'v', "i")))) return hr;
      hr = Errno(sd_bus_message_append_basic(message, 'i', &number.lVal));
      break;
    }
  }
  if (FAILED(hr)) return hr;
  return Errno(sd_bus_message_close_container(message));
}

}  // namespace

// Expects the negative form sd-bus returns, so -ENOMEM matches and ENOMEM does not. A timeout
// counts as a lost server, and a code without its own mapping becomes E_FAIL.
HRESULT HResultFromErrno(int error) {
  if (error == -ENOMEM) return E_OUTOFMEMORY;
  if (error == -EACCES || error == -EPERM) return E_ACCESSDENIED;
  if (error == -ECONNRESET || error == -ENOTCONN || error == -ETIMEDOUT) return RPC_E_DISCONNECTED;
  if (error == -EINVAL || error == -ENXIO || error == -EBADMSG) return E_INVALIDARG;
  return E_FAIL;
}

HRESULT ReadValue(sd_bus_message* message, const object::ParamInfo& param, ObjectPaths& paths,
                  ReadBudget* budget, VARIANT* value) {
  // Initialises the result first, so the caller can clear it even after a refusal.
  VariantInit(value);
  switch (param.vt) {
    case VT_BSTR: {
      if ((param.flags & object::kParamNullable) == 0) {
        return ReadText(message, param, budget, true, value);
      }
      int present = 0;
      // A nullable string is a struct whose flag precedes its text; the flag must be read first
      // because it decides how the text is taken.
      if (sd_bus_message_enter_container(message, 'r', "bs") < 0 ||
          sd_bus_message_read_basic(message, 'b', &present) < 0) {
        return Refuse(budget, param, "not a (bs) pair");
      }
      const HRESULT hr = ReadText(message, param, budget, present != 0, value);
      if (FAILED(hr)) return hr;
      return sd_bus_message_exit_container(message) < 0 ? Refuse(budget, param, "malformed pair")
                                                        : S_OK;
    }
    case VT_I4:
      value->vt = VT_I4;
      return sd_bus_message_read_basic(message, 'i', &value->lVal) < 0
                 ? Refuse(budget, param, "not a 32-bit number")
                 : S_OK;
    case VT_BOOL: {
      int flag = 0;
      if (sd_bus_message_read_basic(message, 'b', &flag) < 0) {
        return Refuse(budget, param, "not a boolean");
      }
      value->vt = VT_BOOL;
      value->boolVal = flag != 0 ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    }
    case VT_VARIANT:
      return ReadVariant(message, param, paths, budget, value);
    // Other declared types are treated as objects, with the parameter's type passed on to choose
    // the interface.
    default:
      return ReadObject(message, param, param.vt, paths, budget, value);
  }
}

HRESULT AppendValue(sd_bus_message* message, const object::ParamInfo& param, const VARIANT& value,
                    ObjectPaths& paths) {
  // Taken from the value rather than the parameter: output arguments can arrive as pointers to
  // their storage, and each case below picks the matching union member.
  const bool by_reference = (value.vt & VT_BYREF) != 0;
  switch (param.vt) {
    case VT_BSTR: {
      const BSTR text = by_reference ? *value.pbstrVal : value.bstrVal;
      if ((param.flags & object::kParamNullable) == 0) return AppendText(message, text);
      HRESULT hr = Errno(sd_bus_message_open_container(message, 'r', "bs"));
      // Presence is judged by the pointer, not the length, so an empty but non-null BSTR is sent
      // as (true, "").
      const int present = text != nullptr;
      if (SUCCEEDED(hr)) hr = Errno(sd_bus_message_append_basic(message, 'b', &present));
      if (SUCCEEDED(hr)) hr = AppendText(message, text);
      if (SUCCEEDED(hr)) hr = Errno(sd_bus_message_close_container(message));
      return hr;
    }
    case VT_I4: {
      const LONG number = by_reference ? *value.plVal : value.lVal;
      return Errno(sd_bus_message_append_basic(message, 'i', &number));
    }
    case VT_BOOL: {
      const int flag = (by_reference ? *value.pboolVal : value.boolVal) != 0;
      return Errno(sd_bus_message_append_basic(message, 'b', &flag));
    }
    case VT_VARIANT:
      return AppendVariant(message, value, paths);
    default:
      return AppendObject(message, by_reference ? *value.ppunkVal : value.punkVal, paths);
  }
}

}  // namespace ctxmgr::bus
