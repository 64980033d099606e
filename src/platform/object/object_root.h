// ObjectRoot: the base every served class derives from, next to its interfaces. It holds the
// plain (single-threaded) reference count and the controlling unknown, and gives the class the
// default FinalConstruct and FinalRelease that it may hide with its own. The IUnknown methods
// themselves are supplied by the wrapper that makes the class concrete (com_object.h).
#pragma once

#include "platform/base/hresult.h"
#include "platform/base/types.h"
#include "platform/object/unknown.h"

namespace ctxmgr::object {

class ObjectRoot {
 public:
  ObjectRoot(const ObjectRoot&) = delete;
  ObjectRoot& operator=(const ObjectRoot&) = delete;

  // Defaults; a class hides them with its own of the same signature.
  [[nodiscard]] HRESULT FinalConstruct() { return S_OK; }
  void FinalRelease() {}

  // The object's identity for everyone else: the outer unknown when the object is aggregated,
  // else its own. Use it to count or query the object from inside its own methods.
  IUnknown* GetControllingUnknown() const { return controlling_; }

 protected:
  ObjectRoot() = default;
  ~ObjectRoot() = default;

 private:
  template <class T>
  friend class ComObject;
  template <class T>
  friend class ContainedObject;
  template <class T>
  friend class ComAggObject;

  ULONG count_ = 0;
  IUnknown* controlling_ = nullptr;
};

}  // namespace ctxmgr::object
