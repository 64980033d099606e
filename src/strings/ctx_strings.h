// CQXKVOCtxStrings: the strings of one context, in the order they were added (a name may occur
// more than once; a string is identified by its name and ID), with the parent collection that
// expansion falls back to: device instance → product class → manufacturer.
#pragma once

#include <span>
#include <string>

#include "descriptions/framework/collection_base.h"
#include "descriptions/framework/error_info_support.h"
#include "platform/object/com_ptr.h"
#include "platform/object/interface_map.h"
#include "resources/ctxmgr_dispatch.h"
#include "resources/ctxmgr_interfaces.h"
#include "resources/string_table.h"
#include "strings/ctx_string.h"

namespace ctxmgr {

class CQXKVOCtxStrings : public IQXKVOPropStorageImpl<DIQXKVOCtxStrings, CQXKVOCtxString>,
                         public ErrorInfoSupport<DIQXKVOCtxStrings> {
 public:
  static constexpr LONG kNameResourceID = resources::kIdsContextStrings;

  static std::span<const object::InterfaceEntry> InterfaceMap();

  [[nodiscard]] HRESULT FinalConstruct();
  void FinalRelease();

  HRESULT get_ContextID(BSTR* pbstrContextID) override;
  // A different ID empties the collection; a manufacturer ID then adds the built-in string.
  HRESULT put_ContextID(BSTR bstrContextID) override;
  HRESULT get_Parent(IDispatch** ppdispParent) override;
  HRESULT put_Parent(IDispatch* pdispParent) override;
  // A null name matches every name; an empty one only an empty name. ID 0 matches every ID.
  HRESULT Find(BSTR bstrName, LONG lID, IDispatch** ppdispCtxString) override;
  // A null value reads the string's value from its location; an empty one is a value.
  HRESULT Add(BSTR bstrName, LONG lID, LONG bIsDynamic, LONG hRegRoot, BSTR bstrRegPath,
              BSTR bstrRegKeyName, BSTR bstrValue, LONG bOverwrite,
              IDispatch** ppdispCtxString) override;
  HRESULT AddFromRegistry(LONG hRegRoot, BSTR bstrRegPath, LONG bOverwrite) override;
  HRESULT Delete(BSTR bstrName, LONG lID) override;
  HRESULT ExpandString(BSTR bstrSource, BSTR* bstrTarget) override;

 protected:
  CQXKVOCtxStrings();
  ~CQXKVOCtxStrings() override = default;

 private:
  void AddDefaultStrings();
  [[nodiscard]] HRESULT ExpandInto(BSTR bstrSource, BSTR* bstrTarget);
  [[nodiscard]] HRESULT AddEachRegistryString(LONG hRegRoot, BSTR bstrRegPath);

  std::u16string context_id_;
  ComPtr<IDispatch> parent_;
};

}  // namespace ctxmgr
