/*
 * Keeps the descriptions in order and finds them by context ID. Entries come in through AddItem,
 * which tells the index about each one, and lookups go through FindPosition, which asks the index
 * first and walks the list only from the point where the index cannot decide. Both rely on the
 * entries and their version number, so the index can tell which state of the list it is asked
 * about. Find, LoadFromRegistry, Delete and GetNextInstallIndex build on that lookup, while
 * CreateFilteredList goes through the entries itself.
 */
#include "descriptions/ctx_descs.h"

#include <cassert>

#include "context/context_id.h"
#include "foundation/call_scope.h"
#include "foundation/call_scope_names.h"
#include "platform/object/bstr.h"
#include "platform/object/com_object.h"
#include "platform/object/guard_memory.h"
#include "platform/object/variant.h"
#include "platform/text/ascii_case.h"

namespace ctxmgr {
namespace {

// Fails for an entry that holds no object or an object without DIQXKVOCtxDesc; callers treat both
// as foreign. On success `desc` holds a reference of its own, so the description stays alive even
// if its entry is removed.
[[nodiscard]] HRESULT DescriptionOfEntry(const object::UniqueVariant& entry,
                                         ComPtr<DIQXKVOCtxDesc>* desc) {
  const VARIANT* v = entry.get();
  if (v->vt != VT_DISPATCH || v->pdispVal == nullptr) return E_NOINTERFACE;
  return ComPtr<IDispatch>(v->pdispVal).As(desc);
}

}  // namespace

CQXKVOCtxDescs::CQXKVOCtxDescs() : IQXKVOPropStorageImpl(kNameResourceID) {}

std::span<const object::InterfaceEntry> CQXKVOCtxDescs::InterfaceMap() {
  using Self = CQXKVOCtxDescs;
  using Dispatch = object::DispatchImpl<DIQXKVOCtxDescs>;
  static constexpr object::InterfaceEntry kMap[] = {
      object::InterfaceOf<Self, DIQXKVOCtxDescs, Dispatch>(),
      object::InterfaceOf<Self, IDispatch, Dispatch>(),
      object::InterfaceOf<Self, ISupportErrorInfo>(),
      object::InterfaceOf<Self, IQXKVOPropStorage>(),
      object::InterfaceOf<Self, IQXKVONamedObject>(),
  };
  return kMap;
}

HRESULT CQXKVOCtxDescs::FinalConstruct() {
  CAPITrace scope(scope_names::kCtxDescsFinalConstruct, CLSID_QXKVOCtxDescs, DIQXKVOCtxDescs::kIid);
  LoadNameFromResource();
  return scope.result;
}

// The entries are released first, while the manager link is still set.
void CQXKVOCtxDescs::FinalRelease() {
  CAPITrace scope(scope_names::kCtxDescsFinalRelease, CLSID_QXKVOCtxDescs, DIQXKVOCtxDescs::kIid);
  ClearEntries();
  manager_ = nullptr;
}

// The base class appends the entry and the index is told afterwards. If the index cannot take it,
// the entry is removed again, so a failed call leaves the list as it was.
HRESULT CQXKVOCtxDescs::AddItem(VARIANT item) {
  const HRESULT added = IQXKVOPropStorageImpl::AddItem(item);
  if (SUCCEEDED(added)) {
    const HRESULT indexed = object::GuardMemory([&] {
      index_.NoteAppended(Entries(), EntriesVersion());
      return S_OK;
    });
    if (FAILED(indexed)) RemoveLastEntry();
    return indexed;
  }
  return added;
}

HRESULT CQXKVOCtxDescs::Add(IDispatch* pdispCtxDesc) {
  if (pdispCtxDesc == nullptr) return E_FAIL;
  const object::UniqueVariant entry = object::UniqueVariant::FromDispatch(pdispCtxDesc);
  return AddItem(*entry.get());
}

// Returns the first match at or after `start`. A description that refuses its ID, as a stale one
// does, is skipped in either mode; `foreign` matters only for entries that are not descriptions.
std::optional<std::size_t> CQXKVOCtxDescs::WalkFrom(std::size_t start, std::u16string_view id,
                                                    Foreign foreign) const {
  const std::span<const object::UniqueVariant> entries = Entries();
  for (std::size_t position = start; position < entries.size(); ++position) {
    ComPtr<DIQXKVOCtxDesc> desc;
    if (FAILED(DescriptionOfEntry(entries[position], &desc))) {
      if (foreign == Foreign::kEndsWalk) return std::nullopt;
      continue;
    }
    object::UniqueBstr entry_id;
    if (FAILED(desc->get_ContextID(entry_id.put()))) continue;
    if (text::EqualsIgnoringAsciiCase(entry_id.view(), id)) return position;
  }
  return std::nullopt;
}

// The index covers the entries before the first one it does not know, so its answer holds for
// either walk.
std::optional<std::size_t> CQXKVOCtxDescs::FindPosition(std::u16string_view id, Foreign foreign) {
  const descriptions::DescriptionIndex::Answer answer =
      index_.Lookup(Entries(), EntriesVersion(), id);
  const std::optional<std::size_t> found =
      answer.decided ? answer.position : WalkFrom(answer.walk_from, id, foreign);
  // In builds with assertions the full walk is repeated to check the index's answer, so lookups
  // there take time in proportion to the list.
  assert(found == WalkFrom(0, id, foreign) && "the index and the walk disagree");
  return found;
}

HRESULT CQXKVOCtxDescs::Find(BSTR bstrContextID, IDispatch** ppdispCtxDesc) {
  CAPITrace scope(scope_names::kCtxDescsFind, CLSID_QXKVOCtxDescs, DIQXKVOCtxDescs::kIid);
  scope.Trace("- Win 32 -");
  const HRESULT looked = object::GuardMemory([&] {
    const std::optional<std::size_t> position = FindPosition(object::BstrView(bstrContextID));
    if (!position) return E_FAIL;
    // The position came from a lookup that accepted the entry as a description, so pdispVal is not
    // null. The caller receives a reference of its own; when nothing is found the output is left
    // untouched.
    if (ppdispCtxDesc != nullptr) {
      *ppdispCtxDesc = Entries()[*position].get()->pdispVal;
      (*ppdispCtxDesc)->AddRef();
    }
    return S_OK;
  });
  scope.result = looked;
  return scope.result;
}

HRESULT CQXKVOCtxDescs::LoadFromRegistry(BSTR bstrContextID, IDispatch** ppdispCtxDesc) {
  // Find has already stored the listed description in the output by the time E_FAIL is returned,
  // so the caller must release it even though the call failed.
  if (SUCCEEDED(Find(bstrContextID, ppdispCtxDesc))) return E_FAIL;
  ComPtr<object::ComObject<CQXKVOCtxDesc>> created;
  const HRESULT made = object::CreateObject<CQXKVOCtxDesc>(&created);
  if (FAILED(made)) return made;
  created->put_ContextID(bstrContextID);
  // The link is set before the description is listed, so an entry added here already has its
  // manager.
  created->SetManagerLink(manager_);
  DIQXKVOCtxDesc* desc = created.Get();
  const object::UniqueVariant entry = object::UniqueVariant::FromDispatch(desc);
  const HRESULT added = AddItem(*entry.get());
  if (FAILED(added)) return added;
  if (ppdispCtxDesc == nullptr) return S_OK;
  // The list keeps its reference through the variant, and this gives the caller a separate one.
  return desc->QueryInterface(IDispatch::kIid, reinterpret_cast<void**>(ppdispCtxDesc));
}

HRESULT CQXKVOCtxDescs::Delete(BSTR bstrContextID) {
  std::optional<std::size_t> position;
  const HRESULT looked = object::GuardMemory([&] {
    // Passing over foreign entries lets Delete reach a description that Find would not report:
    // with a foreign object at 0 and "#A#B" at 1, Find fails and Delete takes position 1.
    position = FindPosition(object::BstrView(bstrContextID), Foreign::kPassedOver);
    return S_OK;
  });
  if (FAILED(looked)) return looked;
  if (!position) return E_FAIL;
  ComPtr<DIQXKVOCtxDesc> desc;
  if (FAILED(DescriptionOfEntry(Entries()[*position], &desc))) return E_FAIL;
  const HRESULT deleted = desc->Delete();
  // The entry goes only after the registry branch is gone; if that deletion fails, it stays in the
  // list.
  if (SUCCEEDED(deleted)) RemoveEntryAt(*position);
  return deleted;
}

// Looks up the product class, not the ID as given: for "#A#B#C" it searches "#A#B", and an
// InstallIndex of 4 there gives 5. A class that is not listed, has no readable index or has a
// negative one gives 1. An ID with fewer than two parts returns S_OK and leaves the output
// unchanged.
HRESULT CQXKVOCtxDescs::GetNextInstallIndex(BSTR bstrContextID, LONG* plNextInstallIndex) {
  if (plNextInstallIndex == nullptr) return E_POINTER;
  return object::GuardMemory([&] {
    context::ContextIdParts parts;
    if (FAILED(context::SplitContextID(object::BstrView(bstrContextID), &parts)) ||
        parts.count < 2) {
      return S_OK;
    }
    std::u16string product_class_id;
    product_class_id.append(1, kContextIdSeparator).append(parts.mfg);
    product_class_id.append(1, kContextIdSeparator).append(parts.product_class);
    *plNextInstallIndex = 0;
    const std::optional<std::size_t> position = FindPosition(product_class_id);
    ComPtr<DIQXKVOCtxDesc> desc;
    LONG index = 0;
    if (position && SUCCEEDED(DescriptionOfEntry(Entries()[*position], &desc)) &&
        SUCCEEDED(desc->get_InstallIndex(&index)) && index > *plNextInstallIndex) {
      *plNextInstallIndex = index;
    }
    *plNextInstallIndex += 1;
    return S_OK;
  });
}

HRESULT CQXKVOCtxDescs::CreateFilteredList(BSTR bstrContextID, LONG fFilter,
                                           IDispatch** ppdispCtxDescs) {
  return object::GuardMemory([&] {
    context::ContextIdParts wanted;
    // A malformed filter leaves its parts empty, and so matches as an empty one.
    if (bstrContextID != nullptr) {
      (void)context::SplitContextID(object::BstrView(bstrContextID), &wanted);
    }
    // The new list is given no manager link. It shares the description objects with this one, as
    // Add stores the same dispatch pointers.
    ComPtr<DIQXKVOCtxDescs> list;
    HRESULT result = object::CreateInstance<CQXKVOCtxDescs>(
        nullptr, DIQXKVOCtxDescs::kIid, reinterpret_cast<void**>(list.GetAddressOf()));
    if (FAILED(result)) return result;
    for (const object::UniqueVariant& entry : Entries()) {
      ComPtr<DIQXKVOCtxDesc> desc;
      // A foreign entry ends the copying, as it ends Find's walk, so later descriptions are not
      // taken.
      if (FAILED(DescriptionOfEntry(entry, &desc))) break;
      object::UniqueBstr id;
      result = desc->get_ContextID(id.put());
      if (FAILED(result)) continue;
      context::ContextIdParts parts;
      (void)context::SplitContextID(id.view(), &parts);  // malformed: the parts stay empty
      bool taken = false;
      // The number of parts tells the kinds apart: "#A#B" is a product class and "#A#B#C" a device
      // instance. Under the filter ID "#A#B" the second filter takes "#A#B#C" but not "#A#B"
      // itself, and a filter ID with fewer than two parts takes nothing. An unknown filter value
      // gives an empty list.
      switch (fFilter) {
        case kFilterProductClasses:
          taken = parts.count == 2;
          break;
        case kFilterInstancesOfProductClass:
          taken = parts.count == 3 && wanted.count >= 2 &&
                  text::EqualsIgnoringAsciiCase(parts.product_class, wanted.product_class);
          break;
        case kFilterDeviceInstances:
          taken = parts.count == 3;
          break;
        default:
          break;
      }
      if (taken) list->Add(entry.get()->pdispVal);
    }
    if (ppdispCtxDescs != nullptr) {
      list->QueryInterface(IDispatch::kIid, reinterpret_cast<void**>(ppdispCtxDescs));
    }
    return result;
  });
}

}  // namespace ctxmgr
