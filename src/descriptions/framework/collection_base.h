// The base of the system's two collections (descriptions and strings): a pair of templates over
// the collection's dispatch interface and its item class. The base keeps the entries in the
// order they were added, serves the three standard members (_NewEnum, Item counted from 1,
// Count), makes the collection a named framework object, and declares the ten overridable steps
// that saving and loading the collection call around their work. Saving and loading write and
// read the collection's section of the state file and its elements below it
// (collection_state_file.h); loading replaces the entries with the elements read.
//
// Entries: each normally holds one item as a dispatch reference, counted once by the entry.
// Item and the enumerator hand out copies, so a caller owns what it receives and the list never
// changes through it. The enumerator holds a reference to the collection and reads the live
// list by position, checking the bounds at every step, so it never reads released storage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "descriptions/framework/base_object.h"
#include "descriptions/framework/collection_state_file.h"
#include "descriptions/framework/named_object_impl.h"
#include "persistence/state_file_progress.h"
#include "platform/object/com_object.h"
#include "platform/object/com_ptr.h"
#include "platform/object/dispatch_impl.h"
#include "platform/object/enum_variant.h"
#include "platform/object/guard_memory.h"
#include "platform/object/object_root.h"
#include "platform/object/variant.h"
#include "platform/profile/profile_batch.h"
#include "resources/ctxmgr_interfaces.h"

namespace ctxmgr {

template <class Collection, class Item>
class IQXKVOPropStorageBaseImpl
    : public object::ObjectRoot,
      public object::DispatchImpl<Collection>,
      public CQXKVOBaseObject,
      public IQXKVONamedObjectImpl<IQXKVOPropStorageBaseImpl<Collection, Item>>,
      public IQXKVOPropStorage {
 public:
  using ItemClass = Item;

  // The standard collection members.
  HRESULT get__NewEnum(IUnknown** ppUnk) override {
    if (ppUnk == nullptr) return E_POINTER;
    *ppUnk = nullptr;
    IEnumVARIANT* enumerator = nullptr;
    const HRESULT hr =
        object::CreateVariantEnumerator(this->GetControllingUnknown(), &entries_, &enumerator);
    if (FAILED(hr)) return hr;
    *ppUnk = enumerator;
    return S_OK;
  }

  HRESULT get_Item(LONG lIndex, VARIANT* pVariant) override {
    if (pVariant == nullptr) return E_POINTER;
    if (lIndex <= 0) return E_INVALIDARG;
    if (static_cast<std::size_t>(lIndex) > entries_.size()) return E_FAIL;
    VariantInit(pVariant);
    const HRESULT hr = entries_[static_cast<std::size_t>(lIndex) - 1].CopyTo(pVariant);
    if (FAILED(hr)) VariantInit(pVariant);
    return hr;
  }

  HRESULT get_Count(LONG* plCount) override {
    if (plCount == nullptr) return E_POINTER;
    *plCount = static_cast<LONG>(entries_.size());
    return S_OK;
  }

  // IQXKVOPropStorage: the collection's "Name" and "Count" and each element below them.
  HRESULT IniSave(BSTR bstrFileName, BSTR bstrSectionPrefix, LONG lIndex) override {
    OnBeginPersist();
    OnBeforeSave(bstrFileName, bstrSectionPrefix, lIndex);
    LONG name_resource_id = 0;
    this->GetNameResourceID(&name_resource_id);
    const HRESULT hr = SaveCollectionSection(this->name(), name_resource_id, bstrFileName,
                                             bstrSectionPrefix, lIndex, entries_);
    OnAfterSave(bstrFileName, bstrSectionPrefix, lIndex);
    OnEndPersist();
    return hr;
  }

  // The overridable steps, in their slot order. The first eight do nothing by default; saving
  // and loading call them and ignore their results.
  virtual HRESULT OnBeginPersist() { return S_OK; }
  virtual HRESULT OnEndPersist() { return S_OK; }
  virtual HRESULT OnBeforeLoadItem(Item* /*item*/) { return S_OK; }
  virtual HRESULT OnAfterLoadItem(Item* /*item*/) { return S_OK; }
  virtual HRESULT OnBeforeLoad(BSTR /*bstrFileName*/, BSTR /*bstrSectionPrefix*/, LONG /*lIndex*/) {
    return S_OK;
  }
  virtual HRESULT OnBeforeSave(BSTR /*bstrFileName*/, BSTR /*bstrSectionPrefix*/, LONG /*lIndex*/) {
    return S_OK;
  }
  virtual HRESULT OnAfterLoad(BSTR /*bstrFileName*/, BSTR /*bstrSectionPrefix*/, LONG /*lIndex*/) {
    return S_OK;
  }
  virtual HRESULT OnAfterSave(BSTR /*bstrFileName*/, BSTR /*bstrSectionPrefix*/, LONG /*lIndex*/) {
    return S_OK;
  }
  virtual HRESULT GetCollectionName(BSTR* pbstrName) { return this->GetObjectName(pbstrName); }
  // Appends a copy of `item` (a dispatch reference in it is counted once more); the caller keeps
  // and clears its own variant.
  virtual HRESULT AddItem(VARIANT item) {
    object::UniqueVariant copy;
    const HRESULT hr = VariantCopy(copy.put(), &item);
    if (FAILED(hr)) return hr;
    return object::GuardMemory([&] {
      entries_.push_back(std::move(copy));
      ++entries_version_;
      return S_OK;
    });
  }

 protected:
  explicit IQXKVOPropStorageBaseImpl(LONG name_resource_id) : CQXKVOBaseObject(name_resource_id) {}
  ~IQXKVOPropStorageBaseImpl() override = default;

  // Releases every entry; the collection's FinalRelease and a reload call it.
  void ClearEntries() {
    object::VariantList().swap(entries_);
    ++entries_version_;
  }
  // Takes back the entry just appended, when the item it holds could not be completed.
  void RemoveLastEntry() noexcept {
    if (!entries_.empty()) entries_.pop_back();
    ++entries_version_;
  }
  // Removes entry number `index` (from 0), releasing what it holds; the later entries move up.
  void RemoveEntryAt(std::size_t index) noexcept {
    if (index >= entries_.size()) return;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
    ++entries_version_;
  }
  // Changes whenever an entry is added or removed, so that what a collection derives from its
  // entries (an index) can tell that it is out of date.
  std::uint64_t EntriesVersion() const { return entries_version_; }

  std::span<const object::UniqueVariant> Entries() const { return entries_; }

 private:
  object::VariantList entries_;
  std::uint64_t entries_version_ = 0;
};

template <class Collection, class Item>
class IQXKVOPropStorageImpl : public IQXKVOPropStorageBaseImpl<Collection, Item> {
  using Base = IQXKVOPropStorageBaseImpl<Collection, Item>;

 public:
  // IQXKVOPropStorage: empties the collection and reads "Count" elements, each a new item. An
  // item that cannot be created is passed over; the first one that fails to load is dropped and
  // ends the load with its failure, and the items read before it stay.
  HRESULT IniLoad(BSTR bstrFileName, BSTR bstrSectionPrefix, LONG lIndex) override {
    this->OnBeginPersist();
    this->OnBeforeLoad(bstrFileName, bstrSectionPrefix, lIndex);
    const HRESULT hr =
        object::GuardMemory([&] { return LoadElements(bstrFileName, bstrSectionPrefix, lIndex); });
    this->OnAfterLoad(bstrFileName, bstrSectionPrefix, lIndex);
    this->OnEndPersist();
    return hr;
  }

 protected:
  using Base::Base;

 private:
  HRESULT LoadElements(BSTR bstrFileName, BSTR bstrSectionPrefix, LONG lIndex) {
    // One parse of the file for the collection and every element below it.
    profile::ProfileBatch batch;
    CollectionSectionRead read;
    LONG name_resource_id = 0;
    this->GetNameResourceID(&name_resource_id);
    HRESULT hr = ReadCollectionSection(this->name(), name_resource_id, bstrFileName,
                                       bstrSectionPrefix, lIndex, read);
    if (FAILED(hr)) return hr;
    const object::UniqueBstr name = object::UniqueBstr::From(read.name);
    const object::UniqueBstr element_prefix = object::UniqueBstr::From(read.element_prefix);
    if (name.is_null() || element_prefix.is_null()) return E_OUTOFMEMORY;
    if (hr = this->SetObjectName(name.get()); FAILED(hr)) return hr;
    this->ClearEntries();
    const persistence::CollectionProgress progress(read.count > 0 ? read.count : 0);
    for (LONG i = 0; i < read.count; ++i) {
      progress.Done(static_cast<std::uint64_t>(i));
      ComPtr<IQXKVOPropStorage> storage;
      if (FAILED(object::CreateInstance<Item>(nullptr, IQXKVOPropStorage::kIid,
                                              reinterpret_cast<void**>(storage.GetAddressOf())))) {
        continue;
      }
      Item* item = static_cast<Item*>(storage.Get());
      this->OnBeforeLoadItem(item);
      if (hr = storage->IniLoad(bstrFileName, element_prefix.get(), i); FAILED(hr)) return hr;
      this->OnAfterLoadItem(item);
      ComPtr<IDispatch> dispatch;
      if (hr = storage.As(&dispatch); FAILED(hr)) return hr;
      object::UniqueVariant entry = object::UniqueVariant::FromDispatch(dispatch.Get());
      if (hr = this->AddItem(*entry.get()); FAILED(hr)) return hr;
    }
    progress.Done(read.count > 0 ? static_cast<std::uint64_t>(read.count) : 0);
    return S_OK;
  }
};

}  // namespace ctxmgr
