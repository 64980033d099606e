/*
 * Keeps an object's name and the number of the resource it is first taken from. Names are copied
 * both on the way in and on the way out, so callers and the object do not share a string.
 */
#include "descriptions/framework/base_object.h"

#include "resources/string_table.h"

namespace ctxmgr {

HRESULT CQXKVOBaseObject::GetObjectName(BSTR* name) {
  if (name == nullptr) return E_POINTER;
  *name = nullptr;
  // Null and empty differ: an empty name goes on to be copied as an empty string.
  if (name_.is_null()) return S_OK;
  *name = SysAllocStringLen(name_.get(), static_cast<UINT>(name_.size()));
  return *name == nullptr ? E_OUTOFMEMORY : S_OK;
}

HRESULT CQXKVOBaseObject::GetNameResourceID(LONG* id) {
  if (id == nullptr) return E_POINTER;
  *id = name_resource_id_;
  return S_OK;
}

HRESULT CQXKVOBaseObject::SetObjectName(BSTR name) {
  if (name == nullptr) {
    name_.reset();
    return S_OK;
  }
  // The length comes from the BSTR, so embedded nulls survive. The copy precedes the replacement
  // to keep the old name on failure.
  BSTR copy = SysAllocStringLen(name, SysStringLen(name));
  if (copy == nullptr) return E_OUTOFMEMORY;
  name_.reset(copy);
  return S_OK;
}

HRESULT CQXKVOBaseObject::SetNameResourceID(LONG id) {
  name_resource_id_ = id;
  return S_OK;
}

void CQXKVOBaseObject::LoadNameFromResource() {
  const auto text = resources::FindString(static_cast<UINT>(name_resource_id_));
  // A missing resource, or no memory for the copy, leaves the object without a name.
  name_ = text ? object::UniqueBstr::From(*text) : object::UniqueBstr();
}

}  // namespace ctxmgr
