/*
 * Implements a description object that holds one context ID together with the values derived from
 * it. put_ContextID drives the state: it stores the ID, derives the parts and the plug-in class,
 * drops the held plug-in and passes the ID on to the strings object. Locale calls are forwarded to
 * the manager and string expansion to the strings object, and both fail with E_FAIL when that
 * object is absent. Changes to an indexed description are reported to the description index.
 * Delete removes the context's registry tree and leaves the object stale, after which the property
 * calls are refused, except for get_ContextManager.
 */
#include "descriptions/ctx_desc.h"

#include "context/change_broadcast.h"
#include "context/context_id.h"
#include "context/context_reg_value.h"
#include "descriptions/description_index.h"
#include "foundation/call_scope.h"
#include "foundation/call_scope_names.h"
#include "foundation/registry_access.h"
#include "platform/object/com_object.h"
#include "platform/object/guard_memory.h"
#include "platform/registry/registry.h"
#include "strings/ctx_strings.h"

namespace ctxmgr {
namespace {

using object::BstrView;
using object::CopyBstrOut;

// The registry value behind DataFileName, by part count.
const char16_t* DataFileValueName(LONG parts) {
  switch (parts) {
    case 1:
      return u"MfgCtxInfoFile";
    case 2:
      return u"ProductClassCtxInfoFile";
    case 3:
      return u"InstanceIDCtxInfoFile";
    // Reached with a count of 0, which a malformed ID leaves, or with more than three parts.
    default:
      return nullptr;
  }
}

}  // namespace

CQXKVOCtxDesc::CQXKVOCtxDesc() : CQXKVOBaseObject(kNameResourceID) {}

std::span<const object::InterfaceEntry> CQXKVOCtxDesc::InterfaceMap() {
  using Self = CQXKVOCtxDesc;
  using Dispatch = object::DispatchImpl<DIQXKVOCtxDesc>;
  // Static because the returned span only points at the array and is used after this function has
  // returned.
  static constexpr object::InterfaceEntry kMap[] = {
      object::InterfaceOf<Self, DIQXKVOCtxDesc, Dispatch>(),
      object::InterfaceOf<Self, IDispatch, Dispatch>(),
      object::InterfaceOf<Self, ISupportErrorInfo>(),
      object::InterfaceOf<Self, IQXKVOPropStorage>(),
      object::InterfaceOf<Self, IQXKVONamedObject>(),
      object::InterfaceOf<Self, IQXKVOObjStatus>(),
      object::DelegateTo<Self, &Self::QueryContextInfo>(),
  };
  return kMap;
}

// Nothing that fails here fails the construction: a description without strings, window or
// message number behaves as one without that member.
HRESULT CQXKVOCtxDesc::FinalConstruct() {
  CAPITrace scope(scope_names::kCtxDescFinalConstruct, CLSID_QXKVOCtxDesc, DIQXKVOCtxDesc::kIid);
  LoadNameFromResource();
  // Without memory for its strings the description still comes up, with `strings_` empty.
  (void)object::CreateInstance<CQXKVOCtxStrings>(nullptr, DIQXKVOCtxStrings::kIid,
                                                 reinterpret_cast<void**>(strings_.GetAddressOf()));
  window_.reset(CreateMessageWindow(this));
  // Registering the same name yields the same message number in other processes, which is how a
  // broadcast from elsewhere is recognised.
  change_message_ = RegisterWindowMessageW(kCtxChangedMessageName);
  return S_OK;
}

void CQXKVOCtxDesc::FinalRelease() {
  CAPITrace scope(scope_names::kCtxDescFinalRelease, CLSID_QXKVOCtxDesc, DIQXKVOCtxDesc::kIid);
  // The window was created with a pointer to this object, so it goes first, while the other
  // members are still in place.
  window_.reset();
  plugin_ = nullptr;
  strings_ = nullptr;
  manager_ = nullptr;
}

HRESULT CQXKVOCtxDesc::get_ContextID(BSTR* pbstrContextID) {
  // Staleness is tested before the pointer, so a stale description answers kStaleResult even for a
  // null argument.
  if (FAILED(RefusalWhenStale())) return kStaleResult;
  if (pbstrContextID == nullptr) return E_POINTER;
  return CopyBstrOut(context_id_.view(), pbstrContextID);
}

HRESULT CQXKVOCtxDesc::put_ContextID(BSTR bstrContextID) {
  if (FAILED(RefusalWhenStale())) return kStaleResult;
  // The copy is made before anything changes, so running out of memory here leaves the former ID
  // in force.
  object::UniqueBstr stored = object::UniqueBstr::From(BstrView(bstrContextID));
  if (stored.is_null()) return E_OUTOFMEMORY;
  const bool same = stored.view() == context_id_.view();
  context_id_ = std::move(stored);
  // Setting the ID it already has keeps the plug-in and the strings as they are, and the plug-in
  // class is not read from the registry again.
  if (same) return S_OK;
  // Reported as soon as the new ID is stored and before the derivation, which can fail and return
  // early.
  if (indexed_) descriptions::NoteIndexedDescriptionChanged();
  const HRESULT derived = object::GuardMemory([&] {
    DeriveFromContextID();
    return S_OK;
  });
  if (FAILED(derived)) return derived;
  plugin_ = nullptr;
  if (strings_) strings_->put_ContextID(context_id_.get());
  return S_OK;
}

// "#Acme#Camera#C1" splits into Acme, Camera and C1 with a count of 3, so the path kind is 3, the
// data file value is InstanceIDCtxInfoFile and the plug-in class is looked up under the value name
// Camera. "#Acme" has a count of 1, selects MfgCtxInfoFile and needs no lookup.
void CQXKVOCtxDesc::DeriveFromContextID() {
  context::ContextIdParts parts;
  (void)context::SplitContextID(context_id_.view(), &parts);  // malformed: the parts stay empty
  manufacturer_ = parts.mfg;
  product_class_ = parts.product_class;
  instance_id_ = parts.instance_id;
  part_count_ = parts.count;
  // The cast relies on the enumerators for one, two and three parts having the values 1, 2 and 3.
  path_kind_ = part_count_ >= 1 && part_count_ <= 3 ? static_cast<QXKVO_RegPathEnum>(part_count_)
                                                    : QXKVO_RegPathUndefined;
  data_file_value_name_ = DataFileValueName(part_count_);
  // Cleared before the lookup, so an ID without a registered plug-in does not keep the class of
  // the former one.
  plugin_clsid_.clear();
  if (part_count_ == 3) {
    const std::u16string value_name(product_class_);
    object::UniqueBstr clsid;
    if (SUCCEEDED(GetContextRegValue(context_id_.get(), QXKVO_RegPathBase, u"\\CtxInfo\\PlugIns",
                                     value_name.c_str(), clsid.put()))) {
      plugin_clsid_ = clsid.view();
    }
  }
}

// The index is told before the base class stores the status, and also when the new status equals
// the old one. SetStale does the same.
HRESULT CQXKVOCtxDesc::SetStatus(LONG fStatus) {
  if (indexed_) descriptions::NoteIndexedDescriptionChanged();
  return IQXKVOObjStatusImpl::SetStatus(fStatus);
}

HRESULT CQXKVOCtxDesc::SetStale(LONG bStale) {
  if (indexed_) descriptions::NoteIndexedDescriptionChanged();
  return IQXKVOObjStatusImpl::SetStale(bStale);
}

HRESULT CQXKVOCtxDesc::get_Manufacturer(BSTR* pbstrManufacturer) {
  if (FAILED(RefusalWhenStale())) return kStaleResult;
  if (pbstrManufacturer == nullptr) return E_POINTER;
  return CopyBstrOut(manufacturer_, pbstrManufacturer);
}

HRESULT CQXKVOCtxDesc::get_ProductClass(BSTR* pbstrProductClass) {
  if (FAILED(RefusalWhenStale())) return kStaleResult;
  if (pbstrProductClass == nullptr) return E_POINTER;
  return CopyBstrOut(product_class_, pbstrProductClass);
}

HRESULT CQXKVOCtxDesc::get_InstanceID(BSTR* pbstrInstanceID) {
  if (FAILED(RefusalWhenStale())) return kStaleResult;
  if (pbstrInstanceID == nullptr) return E_POINTER;
  return CopyBstrOut(instance_id_, pbstrInstanceID);
}

HRESULT CQXKVOCtxDesc::get_DefaultLocaleID(LONG* plDefaultLocaleID) {
  if (FAILED(RefusalWhenStale())) return kStaleResult;
  DIQXKVOCtxMgr* manager = ManagerOf(manager_);
  if (manager == nullptr) return E_FAIL;
  return manager->get_DefaultLocaleID(plDefaultLocaleID);
}

// The description keeps no locale of its own; the value is set on the manager.
HRESULT CQXKVOCtxDesc::put_DefaultLocaleID(LONG lDefaultLocaleID) {
  if (FAILED(RefusalWhenStale())) return kStaleResult;
  DIQXKVOCtxMgr* manager = ManagerOf(manager_);
  if (manager == nullptr) return E_FAIL;
  return manager->put_DefaultLocaleID(lDefaultLocaleID);
}

HRESULT CQXKVOCtxDesc::get_ContextStrings(IDispatch** ppdispCtxStrings) {
  if (FAILED(RefusalWhenStale())) return kStaleResult;
  if (ppdispCtxStrings == nullptr) return E_POINTER;
  if (!strings_) return E_FAIL;
  // QueryInterface adds a reference, which the caller has to release.
  return strings_->QueryInterface(IDispatch::kIid, reinterpret_cast<void**>(ppdispCtxStrings));
}

// Null, or an object without the strings interface, clears the member and still returns S_OK;
// get_ContextStrings and ExpandString then answer E_FAIL.
HRESULT CQXKVOCtxDesc::put_ContextStrings(IDispatch* pdispCtxStrings) {
  if (FAILED(RefusalWhenStale())) return kStaleResult;
  ComPtr<DIQXKVOCtxStrings> strings;
  if (pdispCtxStrings != nullptr) ComPtr<IDispatch>(pdispCtxStrings).As(&strings);
  strings_ = std::move(strings);
  return S_OK;
}

// Answers even when stale: a caller can always reach the manager that loaded the description.
HRESULT CQXKVOCtxDesc::get_ContextManager(IDispatch** ppdispCtxMgr) {
  if (ppdispCtxMgr == nullptr) return E_POINTER;
  DIQXKVOCtxMgr* manager = ManagerOf(manager_);
  if (manager == nullptr) return E_FAIL;
  return manager->QueryInterface(IDispatch::kIid, reinterpret_cast<void**>(ppdispCtxMgr));
}

HRESULT CQXKVOCtxDesc::ExpandString(BSTR bstrSource, BSTR* bstrTarget) {
  if (FAILED(RefusalWhenStale())) return kStaleResult;
  if (!strings_) return E_FAIL;
  return strings_->ExpandString(bstrSource, bstrTarget);
}

HRESULT CQXKVOCtxDesc::GetRegistryPath(QXKVO_RegPathEnum eRegPath, LONG bAddSoftware,
                                       BSTR* pbstrRegPath) {
  if (FAILED(RefusalWhenStale())) return kStaleResult;
  return ComposeRegistryPath(context_id_.get(), eRegPath, bAddSoftware, nullptr, pbstrRegPath);
}

// The part count doubles as the path kind, so "#Acme#Camera" deletes the key of the product class
// with everything below it, its device instances included. An ID that does not parse has 0 parts
// and deletes nothing.
HRESULT CQXKVOCtxDesc::Delete() {
  if (FAILED(RefusalWhenStale())) return kStaleResult;
  LONG parts = 0;
  (void)ParseContextID(context_id_.get(), nullptr, nullptr, nullptr, &parts);  // refused: 0 parts
  HRESULT result = E_FAIL;
  if (parts >= 1 && parts <= 3) {
    object::UniqueBstr path;
    // An empty path would name HKEY_LOCAL_MACHINE itself, so it must be ruled out before the
    // recursive delete.
    if (SUCCEEDED(ComposeRegistryPath(context_id_.get(), static_cast<QXKVO_RegPathEnum>(parts),
                                      TRUE, nullptr, path.put())) &&
        !path.view().empty() && RegDeleteTreeW(HKEY_LOCAL_MACHINE, path.get()) == ERROR_SUCCESS) {
      result = S_OK;
    }
  }
  // Done whether or not the delete succeeded, so a second Delete returns kStaleResult even after a
  // first that gave E_FAIL. The call also notifies the index.
  SetStale(TRUE);
  return result;
}

}  // namespace ctxmgr
