// IDispatch, the late-bound call surface of every dual interface: names to DISPIDs and Invoke
// with positional and named arguments in a DISPPARAMS. ITypeInfo is declared only as an
// interface here; what GetTypeInfo hands out is the type library's concern.
#pragma once

#include "platform/base/hresult.h"
#include "platform/base/types.h"
#include "platform/object/bstr.h"
#include "platform/object/guid.h"
#include "platform/object/unknown.h"
#include "platform/object/variant.h"

namespace ctxmgr {

inline constexpr WORD DISPATCH_METHOD = 0x1;
inline constexpr WORD DISPATCH_PROPERTYGET = 0x2;
inline constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
inline constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;

inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_VALUE = 0;
inline constexpr DISPID DISPID_PROPERTYPUT = -3;
inline constexpr DISPID DISPID_NEWENUM = -4;
inline constexpr DISPID DISPID_EVALUATE = -5;

inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;

// Arguments in reverse order: rgvarg[cArgs - 1] is the first positional argument; named
// arguments come first in rgvarg and are named by rgdispidNamedArgs.
// NOLINTBEGIN(readability-identifier-naming): the platform's field names
struct DISPPARAMS {
  VARIANTARG* rgvarg;
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
};

struct EXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  void* pvReserved;
  HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
  SCODE scode;
};
// NOLINTEND(readability-identifier-naming)

struct ITypeInfo : IUnknown {
  static constexpr GUID kIid = {
      0x00020401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
};

struct IDispatch : IUnknown {
  static constexpr GUID kIid = {
      0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

  virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) = 0;
  virtual HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT name_count, LCID locale,
                                DISPID* dispids) = 0;
  virtual HRESULT Invoke(DISPID member, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                         VARIANT* result, EXCEPINFO* exception, UINT* argument_error) = 0;
};

inline constexpr IID IID_IDispatch = IDispatch::kIid;
inline constexpr IID IID_ITypeInfo = ITypeInfo::kIid;

}  // namespace ctxmgr
