// The description's context-information plug-in: created on demand from the class ID registered
// for its product class, told which context it serves, and asked for the data file name it
// reports; every interface the description lacks is asked of it.
#include "descriptions/ctx_desc.h"
#include "foundation/call_scope.h"
#include "foundation/call_scope_names.h"
#include "platform/object/guid.h"
#include "platform/plugins/plugin_loader.h"

namespace ctxmgr {

HRESULT CQXKVOCtxDesc::CreateContextInfo() {
  // No class or interface: a failure here is the caller's result, never published.
  CAPITrace scope(scope_names::kCtxDescCreateContextInfo, GUID_NULL, GUID_NULL);
  if (FAILED(RefusalWhenStale())) return kStaleResult;
  if (plugin_) return S_OK;
  if (plugin_clsid_.empty()) return E_FAIL;
  CLSID clsid{};
  if (const HRESULT converted = CLSIDFromString(plugin_clsid_.c_str(), &clsid); FAILED(converted))
    return converted;
  ComPtr<IQXKVOCtxInfoPlugIn> plugin;
  const HRESULT created = plugins::CreatePlugInObject(
      clsid, IQXKVOCtxInfoPlugIn::kIid, reinterpret_cast<void**>(plugin.GetAddressOf()));
  if (FAILED(created)) return created;
  if (!plugin) return created;
  plugin_ = plugin;

  // A missing value leaves these null, which the plug-in reads as empty.
  object::UniqueBstr derivative;
  object::UniqueBstr baseline;
  get_Derivative(derivative.put());
  get_BaselineDataFileName(baseline.put());
  HRESULT result = plugin->put_ContextID(context_id_.get());
  if (SUCCEEDED(result)) {
    plugin->put_BaselineDataFileName(baseline.get());
    plugin->put_Derivative(derivative.get());
  }
  IUnknown* self = GetControllingUnknown();
  if (SUCCEEDED(result)) result = plugin->SetContextDescription(0, self);
  object::UniqueBstr data_file;
  result = plugin->get_DataFileName(data_file.put());
  if (SUCCEEDED(result)) put_DataFileName(data_file.get());
  return result;
}

HRESULT CQXKVOCtxDesc::QueryContextInfo(REFIID iid, void** object) {
  if (FAILED(RefusalWhenStale())) return kStaleResult;
  const HRESULT created = CreateContextInfo();
  if (FAILED(created)) return created;
  if (!plugin_) return created;
  return plugin_->QueryInterface(iid, object);
}

HRESULT CQXKVOCtxDesc::GetContextInfo(IDispatch** ppdispContextInfo) {
  if (FAILED(RefusalWhenStale())) return kStaleResult;
  if (ppdispContextInfo == nullptr) return E_POINTER;
  const HRESULT created = CreateContextInfo();
  if (FAILED(created)) return created;
  if (!plugin_) return E_FAIL;
  return plugin_->QueryInterface(IDispatch::kIid, reinterpret_cast<void**>(ppdispContextInfo));
}

}  // namespace ctxmgr
