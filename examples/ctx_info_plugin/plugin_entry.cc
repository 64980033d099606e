// The module's entry point (platform/plugins/plugin_module.h): one class, the example plug-in.
#include <type_traits>

#include "example_ctx_info.h"
#include "platform/object/class_factory.h"
#include "platform/plugins/plugin_module.h"

namespace {

ctxmgr::HRESULT CreateExampleCtxInfo(ctxmgr::IUnknown* outer, ctxmgr::REFIID iid, void** object) {
  return ctxmgr::object::CreateInstance<ctxmgr::example::CExampleCtxInfo>(outer, iid, object);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) ctxmgr::HRESULT CtxMgrPlugInClassObject(
    ctxmgr::ULONG index, ctxmgr::CLSID* clsid, ctxmgr::IUnknown** class_object) {
  if (clsid == nullptr || class_object == nullptr) return ctxmgr::E_POINTER;
  *class_object = nullptr;
  if (index > 0) return ctxmgr::S_FALSE;
  ctxmgr::IClassFactory* factory = nullptr;
  const ctxmgr::HRESULT made = ctxmgr::object::CreateClassFactory(&CreateExampleCtxInfo, &factory);
  if (ctxmgr::FAILED(made)) return made;
  *clsid = ctxmgr::example::CLSID_ExampleCtxInfo;
  *class_object = factory;
  return ctxmgr::S_OK;
}

// The entry point has the type the loader calls it through.
static_assert(
    std::is_same_v<decltype(&CtxMgrPlugInClassObject), ctxmgr::plugins::PlugInClassObjectFunction>);
