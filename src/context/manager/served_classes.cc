/*
 * Ties the registration of the class objects to the lifetime of one ServedClassObjects. The
 * constructor walks a table of class IDs and creation functions, wraps each function in a factory
 * and registers it; the destructor revokes by the cookies collected on the way. A class is served
 * by adding its row to the table.
 */
#include "context/manager/served_classes.h"

#include "context/manager/ctx_mgr.h"
#include "descriptions/ctx_desc.h"
#include "descriptions/ctx_descs.h"
#include "drives/drive_mapper.h"
#include "platform/object/class_factory.h"
#include "platform/object/com_object.h"
#include "strings/ctx_string.h"
#include "strings/ctx_strings.h"

namespace ctxmgr {
namespace {

struct ServedClass {
  const CLSID& clsid;
  object::CreateFunction create;
};

constexpr ServedClass kServedClasses[] = {
    {CLSID_QXKVOCtxMgr, &object::CreateInstance<CQXKVOCtxMgr>},
    {CLSID_QXKVOCtxDescs, &object::CreateInstance<CQXKVOCtxDescs>},
    {CLSID_QXKVOCtxDesc, &object::CreateInstance<CQXKVOCtxDesc>},
    {CLSID_QXKVOCtxStrings, &object::CreateInstance<CQXKVOCtxStrings>},
    {CLSID_QXKVOCtxString, &object::CreateInstance<CQXKVOCtxString>},
    {CLSID_QXKVODriveMapper, &object::CreateInstance<CQXKVODriveMapper>},
};

}  // namespace

ServedClassObjects::ServedClassObjects() {
  for (const ServedClass& served : kServedClasses) {
    ComPtr<IClassFactory> factory;
    HRESULT hr = object::CreateClassFactory(served.create, factory.GetAddressOf());
    DWORD cookie = 0;
    if (SUCCEEDED(hr)) {
      hr = CoRegisterClassObject(served.clsid, factory.Get(), CLSCTX_LOCAL_SERVER,
                                 REGCLS_MULTIPLEUSE, &cookie);
    }
    // One failure does not stop the loop. If the third class fails, the others are still tried,
    // result() keeps the third's error, and no cookie is stored for it, so the destructor revokes
    // only what was registered.
    if (FAILED(hr)) {
      if (SUCCEEDED(result_)) result_ = hr;
      continue;
    }
    cookies_.push_back(cookie);
  }
}

ServedClassObjects::~ServedClassObjects() {
  for (const DWORD cookie : cookies_) CoRevokeClassObject(cookie);
}

}  // namespace ctxmgr
