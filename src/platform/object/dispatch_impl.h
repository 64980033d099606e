// IDispatch driven by the type library. The type-library generator writes, for every interface,
// a DispatchTable: its members in slot order with DISPID, kind and parameters, and one invoke
// stub per member that takes the arguments out of a DISPPARAMS through DispatchArguments, calls
// the vtable method and packs the out and retval arguments. A served class derives from
// DispatchImpl<Interface> and gets GetIDsOfNames and Invoke from the table; everything that does
// not depend on the interface (name lookup, flag and count checks, coercion, DISP_E codes) lives
// once in dispatch_impl.cc.
//
// How a call is matched, as the platform does it:
//   - names compare without regard to ASCII case; GetIDsOfNames maps the first name to the
//     member's DISPID and any further names to the positions of that member's parameters;
//   - a member answers a call when its kind is among the call's flags (method, property get,
//     property put; a put of an object property also answers a put-by-reference); otherwise
//     DISP_E_MEMBERNOTFOUND;
//   - positional arguments arrive in reverse order, named ones first; a put takes its value as
//     the named argument DISPID_PROPERTYPUT (missing: DISP_E_PARAMNOTFOUND);
//   - too many arguments, or fewer than the required ones: DISP_E_BADPARAMCOUNT; an optional
//     argument may be left off at the end or passed as VT_ERROR / DISP_E_PARAMNOTFOUND, which
//     for a required one gives DISP_E_PARAMNOTOPTIONAL;
//   - an argument of another type is converted with VariantChangeType (DISP_E_TYPEMISMATCH or
//     DISP_E_OVERFLOW when it cannot be); an out argument must be a reference to its own type
//     or to a VARIANT; *argumentError then names the position of the bad argument in rgvarg.
// The member's own HRESULT is returned unchanged, so a call through Invoke gives what the vtable
// call gives; EXCEPINFO is not filled (error details travel in the thread's error record). On a
// failure the retval is discarded and the result VARIANT stays VT_EMPTY.
// Type information is not offered: GetTypeInfoCount answers 0 and GetTypeInfo DISP_E_BADINDEX.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

#include "platform/object/dispatch.h"

namespace ctxmgr::object {

inline constexpr std::uint8_t kParamIn = 0x1;
inline constexpr std::uint8_t kParamOut = 0x2;
inline constexpr std::uint8_t kParamRetval = 0x4;
inline constexpr std::uint8_t kParamOptional = 0x8;
// A BSTR whose absence (null) differs from an empty one; the bus carries it with its presence.
inline constexpr std::uint8_t kParamNullable = 0x10;

enum class MemberKind : WORD {
  kMethod = DISPATCH_METHOD,
  kPropertyGet = DISPATCH_PROPERTYGET,
  kPropertyPut = DISPATCH_PROPERTYPUT,
};

struct ParamInfo {
  std::u16string_view name;
  VARTYPE vt;  // VT_BSTR, VT_I4 (enums too), VT_BOOL, VT_VARIANT, VT_DISPATCH or VT_UNKNOWN
  std::uint8_t flags;
};

class DispatchArguments;
using InvokeStub = HRESULT (*)(void* object, DispatchArguments& arguments);

struct MemberInfo {
  std::u16string_view name;
  DISPID dispid;  // DISPID_UNKNOWN in an interface without dispatch
  MemberKind kind;
  std::span<const ParamInfo> params;
  InvokeStub invoke;  // null for a dispatch-only (event) interface
};

struct DispatchTable {
  std::u16string_view name;
  const IID& iid;
  std::span<const MemberInfo> members;
  bool has_dispatch;
};

// Specialised by the generated dispatch header of each type library.
template <class Interface>
struct DispatchTraits;

// The arguments of one call, bound to the parameters of one member. Used by the invoke stubs.
class DispatchArguments {
 public:
  static constexpr std::size_t kMaxParams = 16;

  DispatchArguments(const MemberInfo& member, DISPPARAMS* params, VARIANT* result,
                    UINT* argument_error);
  DispatchArguments(const DispatchArguments&) = delete;
  DispatchArguments& operator=(const DispatchArguments&) = delete;
  ~DispatchArguments();

  // Matches the arguments to the parameters: counts and named arguments.
  [[nodiscard]] HRESULT Bind();

  // In parameters, borrowed for the duration of the call (a converted value is held here).
  [[nodiscard]] HRESULT In(std::size_t index, BSTR* value);
  [[nodiscard]] HRESULT In(std::size_t index, LONG* value);
  [[nodiscard]] HRESULT In(std::size_t index, VARIANT_BOOL* value);
  [[nodiscard]] HRESULT In(std::size_t index, IDispatch** value);
  [[nodiscard]] HRESULT In(std::size_t index, IUnknown** value);
  [[nodiscard]] HRESULT In(std::size_t index, const VARIANT** value);

  // Out parameters: where the method writes; FinishOuts moves values written into a VARIANT
  // reference there.
  [[nodiscard]] HRESULT Out(std::size_t index, BSTR** slot);
  [[nodiscard]] HRESULT Out(std::size_t index, LONG** slot);
  [[nodiscard]] HRESULT Out(std::size_t index, VARIANT_BOOL** slot);
  [[nodiscard]] HRESULT Out(std::size_t index, IDispatch*** slot);
  [[nodiscard]] HRESULT Out(std::size_t index, IUnknown*** slot);
  [[nodiscard]] HRESULT Out(std::size_t index, VARIANT** slot);

  // The retval: owned values pass to the result VARIANT, or are released when the call failed
  // or the caller wants no result.
  void Retval(HRESULT hr, BSTR value);
  void Retval(HRESULT hr, LONG value);
  void Retval(HRESULT hr, VARIANT_BOOL value);
  void Retval(HRESULT hr, IDispatch* value);
  void Retval(HRESULT hr, IUnknown* value);
  void Retval(HRESULT hr, VARIANT* value);

  void FinishOuts(HRESULT hr);

 private:
  enum class Holder : std::uint8_t { kNone, kConverted, kOutVariant };

  // The argument bound to parameter `index`, or null when it was left off or passed as missing.
  const VARIANT* Argument(std::size_t index) const;
  // The argument as exactly `type` (itself, what it refers to, or a converted copy); null and
  // S_OK when it is missing and optional.
  [[nodiscard]] HRESULT Typed(std::size_t index, VARTYPE type, const VARIANT** value);
  [[nodiscard]] HRESULT OutSlot(std::size_t index, VARTYPE type, void** slot);
  template <typename T>
  [[nodiscard]] HRESULT TypedOut(std::size_t index, VARTYPE type, T** slot) {
    void* p = nullptr;
    const HRESULT hr = OutSlot(index, type, &p);
    *slot = static_cast<T*>(p);
    return hr;
  }
  [[nodiscard]] HRESULT Fail(std::size_t index, HRESULT hr);

  const MemberInfo& member_;
  DISPPARAMS* params_;
  VARIANT* result_;
  UINT* argument_error_;
  std::array<int, kMaxParams> position_;  // index into rgvarg, or -1 when not passed
  std::array<Holder, kMaxParams> holder_state_{};
  std::array<VARIANT, kMaxParams> holder_;  // initialised when holder_state_ says so
  int holders_ = 0;                         // entries of holder_state_ that are not kNone
  int out_variants_ = 0;
};

// The generic halves of IDispatch over a table.
[[nodiscard]] HRESULT DispatchGetTypeInfoCount(UINT* count);
[[nodiscard]] HRESULT DispatchGetTypeInfo(UINT index, ITypeInfo** info);
[[nodiscard]] HRESULT DispatchGetIDsOfNames(const DispatchTable& table, REFIID iid, LPOLESTR* names,
                                            UINT name_count, DISPID* dispids);
[[nodiscard]] HRESULT DispatchInvoke(const DispatchTable& table, void* object, DISPID dispid,
                                     REFIID iid, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     UINT* argument_error);

// Calls one member directly, as Invoke does after finding it; the bus bridge reaches interfaces
// without dispatch this way. `object` is the interface pointer the table was made for.
[[nodiscard]] HRESULT InvokeMember(const MemberInfo& member, void* object, DISPPARAMS* params,
                                   VARIANT* result, UINT* argument_error);

// The first member of that name and kind (ASCII case ignored), or null; members without a
// DISPID are found too.
const MemberInfo* FindMember(const DispatchTable& table, std::u16string_view name, MemberKind kind);

// For an interface without dispatch of its own that derives from a dual one (the plug-in
// interface), Invoke serves the members that have DISPIDs, that is those of the dual base.
template <class Interface>
class DispatchImpl : public Interface {
  static_assert(std::is_base_of_v<IDispatch, Interface>, "the interface has no IDispatch slots");

 public:
  HRESULT GetTypeInfoCount(UINT* count) override { return DispatchGetTypeInfoCount(count); }
  HRESULT GetTypeInfo(UINT index, LCID /*locale*/, ITypeInfo** info) override {
    return DispatchGetTypeInfo(index, info);
  }
  HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT name_count, LCID /*locale*/,
                        DISPID* dispids) override {
    return DispatchGetIDsOfNames(DispatchTraits<Interface>::Table(), iid, names, name_count,
                                 dispids);
  }
  HRESULT Invoke(DISPID dispid, REFIID iid, LCID /*locale*/, WORD flags, DISPPARAMS* params,
                 VARIANT* result, EXCEPINFO* /*exception*/, UINT* argument_error) override {
    return DispatchInvoke(DispatchTraits<Interface>::Table(), static_cast<Interface*>(this), dispid,
                          iid, flags, params, result, argument_error);
  }
};

}  // namespace ctxmgr::object
