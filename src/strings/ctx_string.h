// CQXKVOCtxString: one named text value of a context. A static string keeps its value in the
// object; a registry-backed one keeps it, with its ID and flags, as a stored text (stored_text.h)
// in one registry value, reads it again whenever it is asked for, and follows a stored link to
// another value, two links deep at most.
//
// The value is the cache of the last read or write. Changing the location (RegRoot, RegPath,
// RegKeyName) to a different one empties it, so a string never answers with a value read from
// somewhere else; following a link moves the location without emptying it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "descriptions/framework/base_object.h"
#include "descriptions/framework/error_info_support.h"
#include "descriptions/framework/named_object_impl.h"
#include "platform/object/dispatch_impl.h"
#include "platform/object/interface_map.h"
#include "platform/object/object_root.h"
#include "resources/ctxmgr_dispatch.h"
#include "resources/ctxmgr_interfaces.h"
#include "resources/string_table.h"

namespace ctxmgr {

class CQXKVOCtxString : public object::ObjectRoot,
                        public CQXKVOBaseObject,
                        public IQXKVOPropStorage,
                        public IQXKVONamedObjectImpl<CQXKVOCtxString>,
                        public ErrorInfoSupport<DIQXKVOCtxString>,
                        public object::DispatchImpl<DIQXKVOCtxString> {
 public:
  static constexpr LONG kNameResourceID = resources::kIdsContextString;

  static std::span<const object::InterfaceEntry> InterfaceMap();

  HRESULT FinalConstruct();

  // DIQXKVOCtxString
  HRESULT get_Name(BSTR* pbstrName) override;
  HRESULT put_Name(BSTR bstrName) override;
  HRESULT get_ID(LONG* plID) override;
  HRESULT put_ID(LONG lID) override;
  HRESULT get_IsDynamic(LONG* pbIsDynamic) override;
  HRESULT put_IsDynamic(LONG bIsDynamic) override;
  HRESULT get_RegRoot(LONG* phRegRoot) override;
  HRESULT put_RegRoot(LONG hRegRoot) override;
  HRESULT get_RegPath(BSTR* pbstrRegPath) override;
  HRESULT put_RegPath(BSTR bstrRegPath) override;
  HRESULT get_RegKeyName(BSTR* pbstrRegKeyName) override;
  HRESULT put_RegKeyName(BSTR bstrRegKeyName) override;
  HRESULT get_Value(BSTR* pbstrValue) override;
  // A registry-backed value whose stored text could not be read back as written (longer than a
  // read takes, empty, or holding a comma or a NUL) is refused with E_INVALIDARG; nothing changes.
  HRESULT put_Value(BSTR bstrValue) override;

  // IQXKVOPropStorage: the string is the line `lIndex` of the section named by the prefix:
  // name, ID, IsDynamic, RegRoot, RegPath, RegKeyName and Value, comma-separated
  // (ctx_string_state_file.cc). Loading assigns the value read again through put_Value, so a
  // string with a location writes it to the registry; the result is that of reading the line.
  HRESULT IniSave(BSTR bstrFileName, BSTR bstrSectionPrefix, LONG lIndex) override;
  HRESULT IniLoad(BSTR bstrFileName, BSTR bstrSectionPrefix, LONG lIndex) override;

  // How many times strings of this process have read their stored text from the registry; for
  // tests and benchmarks that show when a string reads and when it answers from its cache.
  static std::uint64_t RegistryReads();

 protected:
  CQXKVOCtxString();
  ~CQXKVOCtxString() override = default;

 private:
  // Reading without the output: the cached value, or the stored text read again.
  HRESULT ReadValue();
  HRESULT ReadFromRegistry();
  void ApplyStoredText(std::u16string_view text);
  HRESULT WriteValue(std::u16string_view value);
  // Whether the registry value already holds `data` as REG_SZ text.
  bool StoredValueEquals(const std::u16string& data) const;

  LONG id_ = 0;
  LONG is_dynamic_ = 0;
  LONG reg_root_ = 0;
  std::u16string reg_path_;
  std::u16string reg_key_name_;
  std::u16string value_;
  int link_depth_ = 0;
};

}  // namespace ctxmgr
