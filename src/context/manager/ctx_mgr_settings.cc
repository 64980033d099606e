// CQXKVOCtxMgr's settings: the manufacturer name it manages, and "PCFriendlyName" and
// "DefaultLocaleID" in that manufacturer's CtxMgr key.
#include "context/context_reg_value.h"
#include "context/manager/ctx_mgr.h"
#include "foundation/call_scope.h"
#include "foundation/call_scope_names.h"
#include "foundation/decimal_text.h"
#include "platform/object/guard_memory.h"

namespace ctxmgr {
namespace {

// The leading backslash lets the name be appended straight to a base path:
// Software\Acme\Photoweave becomes Software\Acme\Photoweave\CtxMgr.
constexpr char16_t kCtxMgrKey[] = u"\\CtxMgr";

}  // namespace

HRESULT CQXKVOCtxMgr::ReadSetting(const char16_t* value_name, BSTR* text) {
  const object::UniqueBstr id = object::UniqueBstr::From(own_context_id_);
  return GetContextRegValue(own_context_id_.empty() ? nullptr : id.get(), QXKVO_RegPathBase,
                            kCtxMgrKey, value_name, text);
}

// An empty own_context_id_, as with an empty manufacturer name, goes down as a null id, and the
// write then fails: put_PCFriendlyName returns E_FAIL.
HRESULT CQXKVOCtxMgr::WriteSetting(const char16_t* value_name, BSTR text) {
  const object::UniqueBstr id = object::UniqueBstr::From(own_context_id_);
  return SetContextRegValue(own_context_id_.empty() ? nullptr : id.get(), QXKVO_RegPathBase,
                            kCtxMgrKey, value_name, text);
}

HRESULT CQXKVOCtxMgr::get_ManufacturerName(BSTR* pbstrManufacturerName) {
  CAPITrace scope(scope_names::kCtxMgrGetManufacturerName, CLSID_QXKVOCtxMgr, DIQXKVOCtxMgr::kIid);
  InitializeIfNeeded();
  if (pbstrManufacturerName == nullptr) return E_POINTER;
  return object::CopyBstrOut(manufacturer_, pbstrManufacturerName);
}

HRESULT CQXKVOCtxMgr::put_ManufacturerName(BSTR bstrManufacturerName) {
  CAPITrace scope(scope_names::kCtxMgrPutManufacturerName, CLSID_QXKVOCtxMgr, DIQXKVOCtxMgr::kIid);
  InitializeIfNeeded();
  // An unchanged name returns before anything is composed or written, so setting it again leaves
  // the registry as it was.
  if (object::BstrView(bstrManufacturerName) == manufacturer_) return scope.result;
  scope.result = object::GuardMemory([&] {
    manufacturer_ = object::BstrView(bstrManufacturerName);
    // The id is rebuilt before the write because WriteSetting finds its key through
    // own_context_id_. For "Newco" the value lands in Software\Newco\Photoweave\CtxMgr; in the
    // other order it would go to the previous manufacturer's key. A failed write leaves the new
    // name and id in place.
    ComposeOwnContextID();
    return WriteSetting(u"Manufacturer", bstrManufacturerName);
  });
  return scope.result;
}

HRESULT CQXKVOCtxMgr::get_PCFriendlyName(BSTR* pbstrPCFriendlyName) {
  CAPITrace scope(scope_names::kCtxMgrGetPCFriendlyName, CLSID_QXKVOCtxMgr, DIQXKVOCtxMgr::kIid);
  InitializeIfNeeded();
  if (pbstrPCFriendlyName == nullptr) return E_POINTER;
  object::UniqueBstr name;
  (void)ReadSetting(u"PCFriendlyName", name.put());  // unread: empty, and the default below
  // An empty stored value counts as no value, so storing "" brings the computer name back.
  // Otherwise release() hands the string to the caller, who then owns it.
  if (!name.view().empty()) {
    *pbstrPCFriendlyName = name.release();
    return S_OK;
  }
  char16_t computer[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  // On success size is the length without the terminator. On failure it becomes 0, and the caller
  // gets an empty name instead of an error.
  if (GetComputerNameW(computer, &size) != TRUE) size = 0;
  return object::CopyBstrOut(std::u16string_view(computer, size), pbstrPCFriendlyName);
}

HRESULT CQXKVOCtxMgr::put_PCFriendlyName(BSTR bstrPCFriendlyName) {
  CAPITrace scope(scope_names::kCtxMgrPutPCFriendlyName, CLSID_QXKVOCtxMgr, DIQXKVOCtxMgr::kIid);
  InitializeIfNeeded();
  return WriteSetting(u"PCFriendlyName", bstrPCFriendlyName);
}

HRESULT CQXKVOCtxMgr::get_DefaultLocaleID(LONG* plDefaultLocaleID) {
  CAPITrace scope(scope_names::kCtxMgrGetDefaultLocaleID, CLSID_QXKVOCtxMgr, DIQXKVOCtxMgr::kIid);
  InitializeIfNeeded();
  if (plDefaultLocaleID == nullptr) return E_POINTER;
  object::UniqueBstr text;
  // A failed read and an empty text both end here before *plDefaultLocaleID is touched, so the
  // caller's variable keeps its value. Other text is parsed from its start: "  1033 (en)" gives
  // 1033.
  if (FAILED(ReadSetting(u"DefaultLocaleID", text.put())) || text.view().empty()) return E_FAIL;
  *plDefaultLocaleID = ParseLeadingDecimal(text.view());
  return S_OK;
}

HRESULT CQXKVOCtxMgr::put_DefaultLocaleID(LONG lDefaultLocaleID) {
  CAPITrace scope(scope_names::kCtxMgrPutDefaultLocaleID, CLSID_QXKVOCtxMgr, DIQXKVOCtxMgr::kIid);
  InitializeIfNeeded();
  return object::GuardMemory([&] {
    // The locale is stored as decimal text with its sign, so -5 is written as "-5".
    const object::UniqueBstr text = object::UniqueBstr::From(FormatDecimal(lDefaultLocaleID));
    if (text.is_null()) return E_OUTOFMEMORY;
    return WriteSetting(u"DefaultLocaleID", text.get());
  });
}

}  // namespace ctxmgr
