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
#include <string_view>

#include "resources/ctxmgr_interfaces.h"

namespace ctxmgr {

// The registry defaults of a product class's data file, which Create applies for a new product
// class: the persistence layer above the descriptions does it, and the manager hands its
// function down through the link. Returns S_OK when every entry was applied.
using RegistryDefaultsFunction = HRESULT (*)(std::u16string_view data_file_name,
                                             std::u16string_view section_name);

class ManagerLink {
 public:
  explicit ManagerLink(DIQXKVOCtxMgr* manager, RegistryDefaultsFunction registry_defaults = nullptr)
      : manager_(manager), registry_defaults_(registry_defaults) {}
  ManagerLink(const ManagerLink&) = delete;
  ManagerLink& operator=(const ManagerLink&) = delete;

  // The manager, or null once it is gone.
  DIQXKVOCtxMgr* get() const { return manager_; }
  void Clear() { manager_ = nullptr; }

  // E_NOTIMPL when the manager gave no function.
  HRESULT ApplyRegistryDefaults(std::u16string_view data_file_name,
                                std::u16string_view section_name) const {
    return registry_defaults_ == nullptr ? E_NOTIMPL
                                         : registry_defaults_(data_file_name, section_name);
  }

 private:
  DIQXKVOCtxMgr* manager_;
  RegistryDefaultsFunction registry_defaults_;
};

using SharedManagerLink = std::shared_ptr<ManagerLink>;

// The manager behind `link`, or null for no link or a cleared one.
inline DIQXKVOCtxMgr* ManagerOf(const SharedManagerLink& link) {
  return link == nullptr ? nullptr : link->get();
}

}  // namespace ctxmgr
