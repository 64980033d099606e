/*
 * Keeps a list of string objects and answers lookups, additions and text expansion over it. A new
 * context ID empties the list and may refill it with one default string, which goes through Add
 * like a caller's own. Add depends on Find to choose between refreshing a string and appending a
 * new one, and both treat ID 0 as a wildcard. Expansion starts at this collection, and its outcome
 * is turned into an HRESULT here.
 */
#include "strings/ctx_strings.h"

#include "context/context_id.h"
#include "foundation/call_scope.h"
#include "foundation/call_scope_names.h"
#include "platform/object/bstr.h"
#include "platform/object/com_object.h"
#include "platform/object/guard_memory.h"
#include "platform/object/variant.h"
#include "platform/registry/registry.h"
#include "strings/expand_string.h"
#include "strings/internal/bstr_text.h"

namespace ctxmgr {
namespace {

using strings::CopyOut;
using strings::View;

// HKEY_CURRENT_USER is 0x80000001, so as the signed LONG that Add takes it reads -2147483647.
constexpr LONG kHkeyCurrentUser = static_cast<LONG>(kRootValueCurrentUser);

// The list can hold variants that are not strings, because AddItem takes a plain VARIANT. Anything
// but a non-null VT_DISPATCH gives E_NOINTERFACE before a query is tried.
[[nodiscard]] HRESULT StringOfEntry(const object::UniqueVariant& entry,
                                    ComPtr<DIQXKVOCtxString>* string) {
  const VARIANT* v = entry.get();
  if (v->vt != VT_DISPATCH || v->pdispVal == nullptr) return E_NOINTERFACE;
  return ComPtr<IDispatch>(v->pdispVal).As(string);
}

// A null out means that the caller does not want the object. Otherwise the caller receives a
// reference of its own and must release it; string must not be null.
void HandOut(const ComPtr<DIQXKVOCtxString>& string, IDispatch** out) {
  if (out == nullptr) return;
  *out = string.Get();
  (*out)->AddRef();
}

}  // namespace

CQXKVOCtxStrings::CQXKVOCtxStrings() : IQXKVOPropStorageImpl(kNameResourceID) {}

std::span<const object::InterfaceEntry> CQXKVOCtxStrings::InterfaceMap() {
  using Self = CQXKVOCtxStrings;
  using Dispatch = object::DispatchImpl<DIQXKVOCtxStrings>;
  static constexpr object::InterfaceEntry kMap[] = {
      object::InterfaceOf<Self, DIQXKVOCtxStrings, Dispatch>(),
      object::InterfaceOf<Self, IDispatch, Dispatch>(),
      object::InterfaceOf<Self, ISupportErrorInfo>(),
      object::InterfaceOf<Self, IQXKVOPropStorage>(),
      object::InterfaceOf<Self, IQXKVONamedObject>(),
  };
  // The array is static, so the returned span stays valid after the call.
  return kMap;
}

HRESULT CQXKVOCtxStrings::FinalConstruct() {
  LoadNameFromResource();
  return S_OK;
}

void CQXKVOCtxStrings::FinalRelease() {
  ClearEntries();
  parent_ = nullptr;
}

HRESULT CQXKVOCtxStrings::get_ContextID(BSTR* pbstrContextID) {
  if (pbstrContextID == nullptr) return E_POINTER;
  return CopyOut(context_id_, pbstrContextID);
}

HRESULT CQXKVOCtxStrings::put_ContextID(BSTR bstrContextID) {
  // Setting the same ID again must keep the strings added since, so it returns before the list is
  // cleared.
  if (View(bstrContextID) == context_id_) return S_OK;
  return object::GuardMemory([&] {
    context_id_ = View(bstrContextID);
    ClearEntries();
    LONG parts = 0;
    (void)ParseContextID(bstrContextID, nullptr, nullptr, nullptr, &parts);  // refused: 0 parts
    // One part means a manufacturer ID. Collections of longer IDs stay empty here and reach such a
    // string through their parent.
    if (parts == 1) AddDefaultStrings();
    return S_OK;
  });
}

void CQXKVOCtxStrings::AddDefaultStrings() {
  const object::UniqueBstr id = object::UniqueBstr::From(context_id_);
  const object::UniqueBstr append = object::UniqueBstr::From(u"\\CtxMgr\\Strings");
  object::UniqueBstr path;
  // Without a registry path there is no location for the string, so the collection simply stays
  // empty.
  if (FAILED(ComposeRegistryPath(id.get(), QXKVO_RegPathBase, TRUE, append.get(), path.put()))) {
    return;
  }
  const object::UniqueBstr name = object::UniqueBstr::From(u"ImagesDir");
  const object::UniqueBstr value = object::UniqueBstr::From(u"$My Pictures$");
  Add(name.get(), 0, 1, kHkeyCurrentUser, path.get(), name.get(), value.get(), TRUE, nullptr);
}

HRESULT CQXKVOCtxStrings::get_Parent(IDispatch** ppdispParent) {
  if (ppdispParent == nullptr) return E_POINTER;
  // Having no parent is reported as E_FAIL, and the caller's pointer is left as it was.
  if (!parent_) return E_FAIL;
  return parent_.CopyTo(ppdispParent);
}

HRESULT CQXKVOCtxStrings::put_Parent(IDispatch* pdispParent) {
  parent_ = pdispParent;
  return S_OK;
}

// Gives the first match in list order, so Find(null, 0) yields the first readable string. The
// wildcard works on the requested ID only: asking for ID 5 does not match a string stored with ID
// 0.
HRESULT CQXKVOCtxStrings::Find(BSTR bstrName, LONG lID, IDispatch** ppdispCtxString) {
  if (ppdispCtxString != nullptr) *ppdispCtxString = nullptr;
  for (const object::UniqueVariant& entry : Entries()) {
    ComPtr<DIQXKVOCtxString> string;
    // An entry that is not a string ends the search, while a string whose name or ID cannot be
    // read is passed over.
    if (FAILED(StringOfEntry(entry, &string))) return E_FAIL;
    object::UniqueBstr name;
    LONG id = 0;
    if (FAILED(string->get_Name(name.put())) || FAILED(string->get_ID(&id))) continue;
    if ((lID == 0 || lID == id) && (bstrName == nullptr || View(bstrName) == name.view())) {
      HandOut(string, ppdispCtxString);
      return S_OK;
    }
  }
  return E_FAIL;
}

HRESULT CQXKVOCtxStrings::Add(BSTR bstrName, LONG lID, LONG bIsDynamic, LONG hRegRoot,
                              BSTR bstrRegPath, BSTR bstrRegKeyName, BSTR bstrValue,
                              LONG bOverwrite, IDispatch** ppdispCtxString) {
  if (ppdispCtxString != nullptr) *ppdispCtxString = nullptr;
  ComPtr<DIQXKVOCtxString> string;
  ComPtr<IDispatch> found;
  HRESULT result = S_FALSE;  // an existing string
  // Find's wildcards apply here too: Add("a", 0, ...) picks up an existing "a" with ID 5, and if a
  // value is given and overwriting is on, its ID is then set to 0.
  if (FAILED(Find(bstrName, lID, found.GetAddressOf())) || FAILED(found.As(&string))) {
    const HRESULT created = object::CreateInstance<CQXKVOCtxString>(
        nullptr, DIQXKVOCtxString::kIid, reinterpret_cast<void**>(string.GetAddressOf()));
    if (FAILED(created)) return created;
    object::UniqueVariant entry = object::UniqueVariant::FromDispatch(string.Get());
    const HRESULT added = AddItem(*entry.get());
    if (FAILED(added)) return added;
    // A new string is blank, so it must be filled in even if the caller asked not to overwrite.
    bOverwrite = TRUE;
    result = S_OK;
  }
  // What fails while the string is set up does not change the result, except running out of
  // memory for a new string: it is taken back, so that no half-made string stays in the list.
  bool out_of_memory = false;
  const auto note = [&](HRESULT hr) { out_of_memory = out_of_memory || hr == E_OUTOFMEMORY; };
  if (bOverwrite != 0) {
    // The location goes in first, because a null value below is read from it.
    note(string->put_Name(bstrName));
    note(string->put_RegRoot(hRegRoot));
    note(string->put_RegPath(bstrRegPath));
    note(string->put_RegKeyName(bstrRegKeyName));
    if (bstrValue != nullptr) {
      note(string->put_ID(lID));
      note(string->put_IsDynamic(bIsDynamic));
      note(string->put_Value(bstrValue));
    } else {
      object::UniqueBstr loaded;
      // Reading makes the string load from its location; the text itself is dropped. lID is not
      // applied in this branch, so stored text "7,0,abc" gives ID 7 although Add was called with
      // 0.
      note(string->get_Value(loaded.put()));
    }
  }
  // S_OK marks a string created by this call, and it is still the last entry. An existing string
  // is kept, with whatever was set so far.
  if (out_of_memory && result == S_OK) {
    RemoveLastEntry();
    return E_OUTOFMEMORY;
  }
  HandOut(string, ppdispCtxString);
  return result;
}

HRESULT CQXKVOCtxStrings::Delete(BSTR /*bstrName*/, LONG /*lID*/) { return E_NOTIMPL; }

// A text that would grow past kMaxExpandedLength gives E_OUTOFMEMORY and no text.
HRESULT CQXKVOCtxStrings::ExpandString(BSTR bstrSource, BSTR* bstrTarget) {
  // Cleared outside the guard, so the caller sees null even if memory runs out inside it.
  if (bstrTarget != nullptr) *bstrTarget = nullptr;
  return object::GuardMemory([&] { return ExpandInto(bstrSource, bstrTarget); });
}

HRESULT CQXKVOCtxStrings::ExpandInto(BSTR bstrSource, BSTR* bstrTarget) {
  CAPITrace scope(scope_names::kCtxStringsExpandString, GUID_NULL, GUID_NULL);
  if (bstrTarget == nullptr) return E_POINTER;
  *bstrTarget = nullptr;
  const Expansion expansion = ExpandThroughCollections(View(bstrSource), this);
  if (expansion.outcome == ExpansionOutcome::kTooLong) {
    scope.result = E_OUTOFMEMORY;
    return scope.result;
  }
  *bstrTarget = SysAllocStringLen(expansion.text.data(), static_cast<UINT>(expansion.text.size()));
  // An empty expansion still yields a non-null, empty BSTR, so null can only mean that the
  // allocation failed.
  if (*bstrTarget == nullptr) {
    scope.result = E_OUTOFMEMORY;
  } else {
    // S_FALSE still comes with a text: a pending expansion hands over what it has.
    scope.result = expansion.outcome == ExpansionOutcome::kPending ? S_FALSE : S_OK;
  }
  return scope.result;
}

}  // namespace ctxmgr
