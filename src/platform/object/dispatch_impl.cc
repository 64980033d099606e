/*
 * Carries late-bound calls from a DISPID and a DISPPARAMS to a table entry's typed invoke
 * function. DispatchInvoke picks the entry by DISPID and flags, and InvokeMember builds a
 * DispatchArguments and has it Bind the caller's reversed and named arguments to parameter
 * indexes. The invoke function then reads inputs with In, gets places to write with Out, and hands
 * results back through Retval and FinishOuts. All of these rely on position_, so Bind must succeed
 * first. Converted values live in holders until the DispatchArguments is destroyed.
 */
#include "platform/object/dispatch_impl.h"

#include "platform/text/ascii_case.h"

namespace ctxmgr::object {
namespace {

using text::EqualsIgnoringAsciiCase;

// A null name becomes empty text, as a string view cannot be built from a null pointer.
std::u16string_view View(const OLECHAR* text) {
  return text == nullptr ? std::u16string_view() : std::u16string_view(text);
}

// Both tests count: a VT_ERROR variant with any other code is a real argument.
bool IsMissing(const VARIANT& v) { return v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND; }

bool IsObjectType(VARTYPE vt) { return vt == VT_DISPATCH || vt == VT_UNKNOWN; }

// Parameters that take an argument: all but the retval.
std::size_t ArgumentParams(const MemberInfo& member) {
  std::size_t n = member.params.size();
  // Only the last parameter is looked at, so a retval must come last in the table. Two parameters
  // of which the second is the retval give 1.
  if (n > 0 && (member.params[n - 1].flags & kParamRetval) != 0) --n;
  return n;
}

// Whether a member of this kind answers a call with these flags.
bool Answers(const MemberInfo& member, WORD flags) {
  // Member kinds share their bits with the DISPATCH_ flags, so a caller that sets both METHOD and
  // PROPERTYGET matches either kind.
  if ((flags & static_cast<WORD>(member.kind)) != 0) return true;
  // A put of an object property also answers a put-by-reference ("Set x.Parent = y").
  return member.kind == MemberKind::kPropertyPut && (flags & DISPATCH_PROPERTYPUTREF) != 0 &&
         !member.params.empty() && IsObjectType(member.params.back().vt);
}

}  // namespace

DispatchArguments::DispatchArguments(const MemberInfo& member, DISPPARAMS* params, VARIANT* result,
                                     UINT* argument_error)
    : member_(member), params_(params), result_(result), argument_error_(argument_error) {
  // -1 means the caller gave no argument; other values index rgvarg.
  position_.fill(-1);
}

DispatchArguments::~DispatchArguments() {
  if (holders_ == 0) return;
  // Clears converted inputs, and also out holders if FinishOuts never ran. FinishOuts marks the
  // holders it has dealt with as kNone, so nothing is released twice.
  for (std::size_t i = 0; i < kMaxParams; ++i) {
    if (holder_state_[i] != Holder::kNone) VariantClear(&holder_[i]);
  }
}

HRESULT DispatchArguments::Bind() {
  const std::size_t wanted = ArgumentParams(member_);
  const UINT total = params_->cArgs;
  const UINT named = params_->cNamedArgs;
  // named may not exceed total, or the unsigned subtraction below would wrap.
  if (named > total || (named > 0 && params_->rgdispidNamedArgs == nullptr) ||
      (total > 0 && params_->rgvarg == nullptr)) {
    return E_INVALIDARG;
  }
  if (total > wanted || wanted > kMaxParams) return DISP_E_BADPARAMCOUNT;
  const UINT positional = total - named;
  // With 3 arguments of which 1 is named, positional is 2: parameter 0 maps to rgvarg[2],
  // parameter 1 to rgvarg[1], and rgvarg[0] is the named one.
  for (UINT i = 0; i < positional; ++i) position_[i] = static_cast<int>(total - 1 - i);

  const bool put = member_.kind == MemberKind::kPropertyPut;
  bool put_value_named = false;
  for (UINT j = 0; j < named; ++j) {
    const DISPID id = params_->rgdispidNamedArgs[j];
    std::size_t index = 0;
    if (put && id == DISPID_PROPERTYPUT) {
      // The new value of a put is its last parameter. wanted is at least 1 here, because this loop
      // runs only with a named argument and total is no larger than wanted.
      index = wanted - 1;
      put_value_named = true;
    } else if (id >= 0 && static_cast<std::size_t>(id) < wanted) {
      index = static_cast<std::size_t>(id);
    } else {
      return DISP_E_PARAMNOTFOUND;
    }
    // Refuses a parameter filled twice, whether by position and by name or by two names.
    if (index < positional || position_[index] != -1) return DISP_E_PARAMNOTFOUND;
    position_[index] = static_cast<int>(j);
  }
  // A put must name its new value with DISPID_PROPERTYPUT; passing it by position alone is not
  // enough.
  if (put && !put_value_named) return DISP_E_PARAMNOTFOUND;

  for (std::size_t i = 0; i < wanted; ++i) {
    // Catches arguments left out altogether. One sent as the missing marker has a position and
    // passes here; the typed readers judge it later.
    if (position_[i] == -1 && (member_.params[i].flags & kParamOptional) == 0) {
      return DISP_E_BADPARAMCOUNT;
    }
  }
  return S_OK;
}

// Returns null both for an argument left out and for the missing marker. A reference to a VARIANT
// is followed one level, so callers see the value itself; the pointer still belongs to the
// caller's data.
const VARIANT* DispatchArguments::Argument(std::size_t index) const {
  if (position_[index] < 0) return nullptr;
  const VARIANT& v = params_->rgvarg[position_[index]];
  if (IsMissing(v)) return nullptr;
  if (v.vt == (VT_BYREF | VT_VARIANT) && v.pvarVal != nullptr) {
    return IsMissing(*v.pvarVal) ? nullptr : v.pvarVal;
  }
  return &v;
}

HRESULT DispatchArguments::Fail(std::size_t index, HRESULT hr) {
  // Reports the place in rgvarg, not the parameter index: the first of three positional arguments
  // is reported as 2. An argument that was never given has no place, so nothing is written.
  if (argument_error_ != nullptr && position_[index] >= 0) {
    *argument_error_ = static_cast<UINT>(position_[index]);
  }
  return hr;
}

// Finds the argument as the wanted type. S_OK with a null *value means an optional argument was
// left out, which each In overload turns into its own default.
HRESULT DispatchArguments::Typed(std::size_t index, VARTYPE type, const VARIANT** value) {
  *value = nullptr;
  const VARIANT* v = Argument(index);
  if (v == nullptr) {
    if ((member_.params[index].flags & kParamOptional) != 0) return S_OK;
    return Fail(index, DISP_E_PARAMNOTOPTIONAL);
  }
  // A matching type is lent straight from the caller's argument, with no copy and no holder.
  if (v->vt == type) {
    *value = v;
    return S_OK;
  }
  VARIANT& holder = holder_[index];
  VariantInit(&holder);
  // Recorded before the conversion so that the destructor clears the holder however the conversion
  // ends.
  holder_state_[index] = Holder::kConverted;
  ++holders_;
  const HRESULT hr = VariantChangeType(&holder, v, 0, type);
  if (FAILED(hr)) return Fail(index, hr);
  *value = &holder;
  return S_OK;
}

// The text is only lent: it belongs to the caller's argument or to a holder, and stays valid no
// longer than this object.
HRESULT DispatchArguments::In(std::size_t index, BSTR* value) {
  const VARIANT* v = nullptr;
  const HRESULT hr = Typed(index, VT_BSTR, &v);
  *value = v != nullptr ? v->bstrVal : nullptr;  // a missing optional text is an absent (null) one
  return hr;
}

// Gives 0 both on failure and for a missing optional number; only the returned code tells them
// apart.
HRESULT DispatchArguments::In(std::size_t index, LONG* value) {
  const VARIANT* v = nullptr;
  const HRESULT hr = Typed(index, VT_I4, &v);
  *value = v != nullptr ? v->lVal : 0;
  return hr;
}

HRESULT DispatchArguments::In(std::size_t index, VARIANT_BOOL* value) {
  const VARIANT* v = nullptr;
  const HRESULT hr = Typed(index, VT_BOOL, &v);
  *value = v != nullptr ? v->boolVal : VARIANT_FALSE;
  return hr;
}

HRESULT DispatchArguments::In(std::size_t index, IDispatch** value) {
  const VARIANT* v = nullptr;
  const HRESULT hr = Typed(index, VT_DISPATCH, &v);
  *value = v != nullptr ? v->pdispVal : nullptr;
  return hr;
}

HRESULT DispatchArguments::In(std::size_t index, IUnknown** value) {
  const VARIANT* v = nullptr;
  const HRESULT hr = Typed(index, VT_UNKNOWN, &v);
  *value = v != nullptr ? v->punkVal : nullptr;
  return hr;
}

// Passes the variant on as it came, without converting its type.
HRESULT DispatchArguments::In(std::size_t index, const VARIANT** value) {
  *value = Argument(index);
  if (*value != nullptr) return S_OK;
  if ((member_.params[index].flags & kParamOptional) == 0)
    return Fail(index, DISP_E_PARAMNOTOPTIONAL);
  // A left-off optional variant reaches the method as the platform's missing marker.
  VARIANT& holder = holder_[index];
  VariantInit(&holder);
  holder.vt = VT_ERROR;
  holder.scode = DISP_E_PARAMNOTFOUND;
  holder_state_[index] = Holder::kConverted;
  ++holders_;
  *value = &holder;
  return S_OK;
}

// Finds where the method may write an out value. A by-reference argument of the exact type gives
// the caller's own storage; a reference to a VARIANT gives a typed field in a holder, which
// FinishOuts later moves into the caller's variable. An argument left out is refused even if the
// parameter is optional.
HRESULT DispatchArguments::OutSlot(std::size_t index, VARTYPE type, void** slot) {
  *slot = nullptr;
  if (position_[index] < 0) return Fail(index, DISP_E_PARAMNOTOPTIONAL);
  VARIANT& v = params_->rgvarg[position_[index]];
  if (v.vt == (VT_BYREF | type)) {
    *slot = v.byref;
    return S_OK;
  }
  if (v.vt == (VT_BYREF | VT_VARIANT) && v.pvarVal != nullptr) {
    VARIANT& holder = holder_[index];
    VariantInit(&holder);
    holder_state_[index] = Holder::kOutVariant;
    ++holders_;
    ++out_variants_;
    if (type == VT_VARIANT) {
      *slot = &holder;
      return S_OK;
    }
    holder.byref = nullptr;  // zeroes the widest member, so an unwritten value reads as empty
    // The type is set before the method writes, so whatever it stores is released or moved as that
    // type.
    holder.vt = type;
    switch (type) {
      case VT_BSTR:
        *slot = &holder.bstrVal;
        break;
      case VT_I4:
        *slot = &holder.lVal;
        break;
      case VT_BOOL:
        *slot = &holder.boolVal;
        break;
      case VT_DISPATCH:
        *slot = &holder.pdispVal;
        break;
      // Reached for VT_UNKNOWN, the one remaining type the Out overloads ask for.
      default:
        *slot = &holder.punkVal;
        break;
    }
    return S_OK;
  }
  return Fail(index, DISP_E_TYPEMISMATCH);
}

HRESULT DispatchArguments::Out(std::size_t index, BSTR** slot) {
  return TypedOut(index, VT_BSTR, slot);
}

HRESULT DispatchArguments::Out(std::size_t index, LONG** slot) {
  return TypedOut(index, VT_I4, slot);
}

HRESULT DispatchArguments::Out(std::size_t index, VARIANT_BOOL** slot) {
  return TypedOut(index, VT_BOOL, slot);
}

HRESULT DispatchArguments::Out(std::size_t index, IDispatch*** slot) {
  return TypedOut(index, VT_DISPATCH, slot);
}

HRESULT DispatchArguments::Out(std::size_t index, IUnknown*** slot) {
  return TypedOut(index, VT_UNKNOWN, slot);
}

HRESULT DispatchArguments::Out(std::size_t index, VARIANT** slot) {
  return TypedOut(index, VT_VARIANT, slot);
}

// Each typed retval goes through a VARIANT that owns it, so that a failed call or a caller that
// wants no result releases it in one place.
void DispatchArguments::Retval(HRESULT hr, BSTR value) {
  VARIANT v{};
  v.vt = VT_BSTR;
  v.bstrVal = value;
  Retval(hr, &v);
}

void DispatchArguments::Retval(HRESULT hr, LONG value) {
  VARIANT v{};
  v.vt = VT_I4;
  v.lVal = value;
  Retval(hr, &v);
}

void DispatchArguments::Retval(HRESULT hr, VARIANT_BOOL value) {
  VARIANT v{};
  v.vt = VT_BOOL;
  v.boolVal = value;
  Retval(hr, &v);
}

void DispatchArguments::Retval(HRESULT hr, IDispatch* value) {
  VARIANT v{};
  v.vt = VT_DISPATCH;
  v.pdispVal = value;
  Retval(hr, &v);
}

void DispatchArguments::Retval(HRESULT hr, IUnknown* value) {
  VARIANT v{};
  v.vt = VT_UNKNOWN;
  v.punkVal = value;
  Retval(hr, &v);
}

void DispatchArguments::Retval(HRESULT hr, VARIANT* value) {
  // A failed call leaves *result_ untouched, and InvokeMember has already set that to empty.
  if (FAILED(hr) || result_ == nullptr) {
    VariantClear(value);
    return;
  }
  *result_ = *value;
  // The copy above is bitwise, so the source is emptied to leave the result as sole owner.
  VariantInit(value);
}

// Settles the out values that went to holders. Until it runs the caller's variables are unchanged,
// and if it never runs the destructor drops the values.
void DispatchArguments::FinishOuts(HRESULT hr) {
  if (out_variants_ == 0) return;
  for (std::size_t i = 0; i < kMaxParams; ++i) {
    if (holder_state_[i] != Holder::kOutVariant) continue;
    // Given up before the value moves, so that the destructor does not clear what the caller now
    // owns.
    holder_state_[i] = Holder::kNone;
    --holders_;
    VARIANT& holder = holder_[i];
    VARIANT* target = params_->rgvarg[position_[i]].pvarVal;
    // On failure the caller's variable keeps its old value, and whatever the method wrote is
    // released.
    if (FAILED(hr)) {
      VariantClear(&holder);
      continue;
    }
    // Releases the old value first, as the bitwise copy that follows would otherwise leak it.
    VariantClear(target);
    *target = holder;
  }
  out_variants_ = 0;
}

// Reports that there is no type information, which is why DispatchGetTypeInfo rejects every index.
HRESULT DispatchGetTypeInfoCount(UINT* count) {
  if (count == nullptr) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT DispatchGetTypeInfo(UINT /*index*/, ITypeInfo** info) {
  if (info == nullptr) return E_POINTER;
  *info = nullptr;
  return DISP_E_BADINDEX;
}

// Takes the kind as well, because a get and a put may share a name. Unlike the DISPID lookup, it
// also finds members whose dispid is DISPID_UNKNOWN.
const MemberInfo* FindMember(const DispatchTable& table, std::u16string_view name,
                             MemberKind kind) {
  for (const MemberInfo& member : table.members) {
    if (member.kind == kind && EqualsIgnoringAsciiCase(member.name, name)) return &member;
  }
  return nullptr;
}

HRESULT DispatchGetIDsOfNames(const DispatchTable& table, REFIID iid, LPOLESTR* names,
                              UINT name_count, DISPID* dispids) {
  if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  if (names == nullptr || dispids == nullptr || name_count == 0) return E_INVALIDARG;
  // Presets every entry, so names that are not found stay marked as unknown; the parameter search
  // also uses the mark to stop at its first hit.
  for (UINT i = 0; i < name_count; ++i) dispids[i] = DISPID_UNKNOWN;
  const std::u16string_view name = View(names[0]);
  const MemberInfo* found = nullptr;
  for (const MemberInfo& member : table.members) {
    if (member.dispid != DISPID_UNKNOWN && EqualsIgnoringAsciiCase(member.name, name)) {
      found = &member;
      break;
    }
  }
  if (found == nullptr) return DISP_E_UNKNOWNNAME;
  dispids[0] = found->dispid;
  HRESULT hr = S_OK;
  for (UINT i = 1; i < name_count; ++i) {
    // A get and a put share the name; their parameters are looked up together.
    const std::u16string_view param = View(names[i]);
    for (const MemberInfo& member : table.members) {
      if (member.dispid != found->dispid || !EqualsIgnoringAsciiCase(member.name, found->name))
        continue;
      const std::size_t n = ArgumentParams(member);
      // A parameter's id is its index from 0, the same number Bind accepts for a named argument.
      // For a member whose first parameter is called "index", the names {member, "index"} give
      // {its dispid, 0}.
      for (std::size_t p = 0; p < n && dispids[i] == DISPID_UNKNOWN; ++p) {
        if (EqualsIgnoringAsciiCase(member.params[p].name, param))
          dispids[i] = static_cast<DISPID>(p);
      }
    }
    // The loop goes on after a miss, so the remaining names are still resolved although the call
    // as a whole fails.
    if (dispids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

HRESULT InvokeMember(const MemberInfo& member, void* object, DISPPARAMS* params, VARIANT* result,
                     UINT* argument_error) {
  if (member.invoke == nullptr) return DISP_E_MEMBERNOTFOUND;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  // Lets direct callers pass null for a call without arguments; DispatchInvoke refuses null before
  // it gets here.
  if (params == nullptr) params = &none;
  // Emptied before binding, so the caller can clear the result even if the arguments are refused.
  if (result != nullptr) VariantInit(result);
  DispatchArguments arguments(member, params, result, argument_error);
  const HRESULT hr = arguments.Bind();
  if (FAILED(hr)) return hr;
  // The holders are cleared after this returns, so values lent to the method last for the whole
  // call.
  return member.invoke(object, arguments);
}

HRESULT DispatchInvoke(const DispatchTable& table, void* object, DISPID dispid, REFIID iid,
                       WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argument_error) {
  if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  if (params == nullptr) return E_INVALIDARG;
  for (const MemberInfo& member : table.members) {
    // The first match in table order wins when the flags allow several kinds. A member whose
    // dispid is DISPID_UNKNOWN cannot be called this way.
    if (member.dispid == dispid && dispid != DISPID_UNKNOWN && Answers(member, flags)) {
      return InvokeMember(member, object, params, result, argument_error);
    }
  }
  return DISP_E_MEMBERNOTFOUND;
}

}  // namespace ctxmgr::object
