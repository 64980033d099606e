// CQXKVOCtxDescs: the ordered list of context descriptions that a context manager loads, and the
// manager-less lists that CreateFilteredList makes from it. IDs are matched ignoring ASCII case.
// Find, LoadFromRegistry, Delete and GetNextInstallIndex share one lookup: the first entry whose
// readable ID matches, passing over stale descriptions; an entry that is not a description ends
// the search, except Delete's, which passes over it. An index (description_index.h) gives the
// answers without walking the list.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "descriptions/ctx_desc.h"
#include "descriptions/description_index.h"
#include "descriptions/framework/collection_base.h"
#include "descriptions/framework/error_info_support.h"
#include "descriptions/manager_link.h"
#include "platform/object/interface_map.h"
#include "resources/ctxmgr_dispatch.h"
#include "resources/ctxmgr_interfaces.h"

namespace ctxmgr {

// CreateFilteredList's filters.
inline constexpr LONG kFilterProductClasses = 1;
inline constexpr LONG kFilterInstancesOfProductClass = 2;
inline constexpr LONG kFilterDeviceInstances = 3;

class CQXKVOCtxDescs : public IQXKVOPropStorageImpl<DIQXKVOCtxDescs, CQXKVOCtxDesc>,
                       public ErrorInfoSupport<DIQXKVOCtxDescs> {
 public:
  static constexpr LONG kNameResourceID = 1004;

  static std::span<const object::InterfaceEntry> InterfaceMap();

  [[nodiscard]] HRESULT FinalConstruct();
  void FinalRelease();

  // Any dispatch object is appended; E_FAIL for null.
  HRESULT Add(IDispatch* pdispCtxDesc) override;
  // A null output is allowed: the result tells whether the ID is listed.
  HRESULT Find(BSTR bstrContextID, IDispatch** ppdispCtxDesc) override;
  // A new description for an ID not listed yet, given this collection's manager; E_FAIL (and
  // the listed description in the output) for a listed one.
  HRESULT LoadFromRegistry(BSTR bstrContextID, IDispatch** ppdispCtxDesc) override;
  // Deletes the first matching context's registry branch and, when that succeeds, its entry.
  HRESULT Delete(BSTR bstrContextID) override;
  // One more than the InstallIndex of the ID's product class (1 when it is not listed).
  HRESULT GetNextInstallIndex(BSTR bstrContextID, LONG* plNextInstallIndex) override;
  // A new context with its missing ancestors, in ctx_descs_create.cc: S_FALSE and the listed
  // description for a listed ID; E_FAIL for an unreadable data file or no manufacturer.
  HRESULT Create(BSTR bstrContextID, BSTR bstrCLSIDProductClassCtxInfoPlugIn, BSTR bstrDataFileName,
                 IDispatch** ppdispCtxDesc) override;
  HRESULT CreateFilteredList(BSTR bstrContextID, LONG fFilter, IDispatch** ppdispCtxDescs) override;

  HRESULT AddItem(VARIANT item) override;

  // Set by the manager right after creating the collection; never counted.
  void SetManagerLink(SharedManagerLink link) { manager_ = std::move(link); }
  const SharedManagerLink& manager_link() const { return manager_; }

 protected:
  CQXKVOCtxDescs();
  ~CQXKVOCtxDescs() override = default;

 private:
  // The position of the first entry matching `id`, as the walk finds it. The walk of Find ends
  // at an entry that is not a description; Delete's passes over it.
  enum class Foreign { kEndsWalk, kPassedOver };
  std::optional<std::size_t> FindPosition(std::u16string_view id,
                                          Foreign foreign = Foreign::kEndsWalk);
  std::optional<std::size_t> WalkFrom(std::size_t start, std::u16string_view id,
                                      Foreign foreign) const;

  // Create's work for a new product class, with a manager only (ctx_descs_create.cc).
  void InstallProductClass(BSTR bstrContextID, const std::u16string& product_class, BSTR bstrCLSID,
                           BSTR bstrDataFileName, DIQXKVOCtxDesc* desc);

  SharedManagerLink manager_;
  descriptions::DescriptionIndex index_;
};

}  // namespace ctxmgr
