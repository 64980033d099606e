// CQXKVOBaseObject: what every data object of the system has, a name and the number of the
// string resource from which its name is first taken. Each class fixes the number in its
// constructor and calls LoadNameFromResource in its FinalConstruct.
#pragma once

#include "platform/base/hresult.h"
#include "platform/base/types.h"
#include "platform/object/bstr.h"

namespace ctxmgr {

class CQXKVOBaseObject {
 public:
  explicit CQXKVOBaseObject(LONG name_resource_id) : name_resource_id_(name_resource_id) {}
  CQXKVOBaseObject(const CQXKVOBaseObject&) = delete;
  CQXKVOBaseObject& operator=(const CQXKVOBaseObject&) = delete;

  // A copy of the name (a null name gives S_OK and a null string); E_POINTER for a null output,
  // E_OUTOFMEMORY when the copy cannot be had.
  virtual HRESULT GetObjectName(BSTR* name);
  virtual HRESULT GetNameResourceID(LONG* id);
  // Replaces the name with a copy of `name` (null makes it null); E_OUTOFMEMORY when the copy
  // cannot be had, and the old name stays.
  virtual HRESULT SetObjectName(BSTR name);
  // The name itself is not reloaded.
  virtual HRESULT SetNameResourceID(LONG id);

  // Makes the text of the name resource the name; without such a resource the name is null.
  void LoadNameFromResource();

  // The name as it stands, for the class's own use (state files).
  BSTR name() const { return name_.get(); }

 protected:
  virtual ~CQXKVOBaseObject() = default;

 private:
  object::UniqueBstr name_;
  LONG name_resource_id_;
};

}  // namespace ctxmgr
