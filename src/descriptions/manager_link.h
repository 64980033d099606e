// ManagerLink: how a description and a description collection know their context manager
// without counting it. The manager makes one link, hands it to its collection (which hands it to
// every description it loads), and clears it when it is finally released; whoever still holds
// the link then finds no manager, never a released one. The link speaks only the manager's
// interface from the type library.
//
//   manager FinalConstruct ── makes the link (manager set)
//   collection, descriptions ── share the link (shared_ptr), never count the manager
//   manager FinalRelease ── Clear(): every holder now sees no manager
//   last holder goes ── the link goes
//
// Single-threaded, like the objects that use it (one apartment).
#pragma once

#include <memory>

#include "resources/ctxmgr_interfaces.h"

namespace ctxmgr {

class ManagerLink {
 public:
  explicit ManagerLink(DIQXKVOCtxMgr* manager) : manager_(manager) {}
  ManagerLink(const ManagerLink&) = delete;
  ManagerLink& operator=(const ManagerLink&) = delete;

  // The manager, or null once it is gone.
  DIQXKVOCtxMgr* get() const { return manager_; }
  void Clear() { manager_ = nullptr; }

 private:
  DIQXKVOCtxMgr* manager_;
};

using SharedManagerLink = std::shared_ptr<ManagerLink>;

// The manager behind `link`, or null for no link or a cleared one.
inline DIQXKVOCtxMgr* ManagerOf(const SharedManagerLink& link) {
  return link == nullptr ? nullptr : link->get();
}

}  // namespace ctxmgr
