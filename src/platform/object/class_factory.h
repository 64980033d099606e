// Class objects and creation by class ID: IClassFactory, the registration of the class objects
// of a running module, and the creation calls that use them. Creation is local to the process;
// the bus bridge makes the same classes reachable from other processes.
#pragma once

#include "platform/base/hresult.h"
#include "platform/base/types.h"
#include "platform/object/guid.h"
#include "platform/object/unknown.h"

namespace ctxmgr {

struct IClassFactory : IUnknown {
  static constexpr GUID kIid = {
      0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

  virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
  virtual HRESULT LockServer(BOOL lock) = 0;
};

inline constexpr IID IID_IClassFactory = IClassFactory::kIid;

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
inline constexpr DWORD CLSCTX_SERVER =
    CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
inline constexpr DWORD CLSCTX_ALL = CLSCTX_SERVER | CLSCTX_INPROC_HANDLER;

inline constexpr DWORD REGCLS_SINGLEUSE = 0;
inline constexpr DWORD REGCLS_MULTIPLEUSE = 1;

// Makes `factory` the class object of `clsid` until revoked; a later registration of the same
// class hides an earlier one until it is revoked. E_INVALIDARG for a null factory or cookie.
HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* factory, DWORD context, DWORD flags,
                              DWORD* cookie);
// E_INVALIDARG for a cookie that names no registration.
HRESULT CoRevokeClassObject(DWORD cookie);
// REGDB_E_CLASSNOTREG when no class object is registered for `clsid`.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* server_info, REFIID iid,
                         void** object);
// A new object of `clsid` through its class object, optionally as the inner object of `outer`.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);

}  // namespace ctxmgr

namespace ctxmgr::object {

// The creation a class factory performs, e.g. &CreateInstance<CQXKVOCtxMgr>.
using CreateFunction = HRESULT (*)(IUnknown* outer, REFIID iid, void** object);

// A class object that creates through `create`; LockServer counts on the module lock.
[[nodiscard]] HRESULT CreateClassFactory(CreateFunction create, IClassFactory** factory);

}  // namespace ctxmgr::object
