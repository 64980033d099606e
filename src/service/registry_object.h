// CQXKVORegistry: the service's registry interface, IQXKVORegistry, for the tool's reg commands
// run against the service. A branch or a value goes out as .reg text and writes come in as .reg
// text, so that every value type crosses the bus as the store holds it; export and import name a
// file of the caller's, opened with the caller's identity. The rights are registry_rights.h's:
// reads for every local user, writes for root and the administrators' group, no
// HKEY_CURRENT_USER over the bus.
//
// Outside input is checked before anything is read or written: a root that is none, a malformed
// key path or value name, text that is not a .reg file, each refused with E_INVALIDARG and a
// record naming the parameter. Registry failures answer HRESULT_FROM_WIN32 of the store's status
// and leave no record, so a caller words them as it would in-process.
#pragma once

#include <span>

#include "platform/object/error_info.h"
#include "platform/object/interface_map.h"
#include "platform/object/object_root.h"
#include "resources/ctxmgr_interfaces.h"

namespace ctxmgr {

class CQXKVORegistry : public object::ObjectRoot, public ISupportErrorInfo, public IQXKVORegistry {
 public:
  static std::span<const object::InterfaceEntry> InterfaceMap();

  // The .reg text of the key and of what lies lLevels below it (-1: all of it); a text larger
  // than one bus string carries gives ERROR_MORE_DATA with a record saying to export instead.
  HRESULT ReadBranch(LONG hRegRoot, BSTR bstrSubKey, LONG lLevels, BSTR* pbstrRegText) override;
  // The .reg text of the key with the one value, named as asked.
  HRESULT ReadValue(LONG hRegRoot, BSTR bstrSubKey, BSTR bstrValueName,
                    BSTR* pbstrRegText) override;
  // Applies the .reg text as an import does: checked whole first, then one transaction.
  HRESULT Apply(BSTR bstrRegText) override;
  HRESULT DeleteValue(LONG hRegRoot, BSTR bstrSubKey, BSTR bstrValueName) override;
  // The key with all below it; the root itself cannot be deleted (E_INVALIDARG).
  HRESULT DeleteTree(LONG hRegRoot, BSTR bstrSubKey) override;
  // Writes the branch as a .reg file (UTF-16LE when bUtf16 is not 0) to the caller's file,
  // under the named-file rules; a file that is no regular file gives E_INVALIDARG, another
  // failure E_FAIL, each with the problem as the record's description.
  HRESULT ExportFile(LONG hRegRoot, BSTR bstrSubKey, BSTR bstrFileName, LONG bUtf16) override;
  // Reads the caller's .reg file and applies it; a file that cannot be read or is malformed
  // gives E_INVALIDARG with the problem ("line N: ..." for a malformed line) and changes nothing.
  HRESULT ImportFile(BSTR bstrFileName) override;

  // ISupportErrorInfo: S_OK for IQXKVORegistry.
  HRESULT InterfaceSupportsErrorInfo(REFIID iid) override;

 protected:
  CQXKVORegistry() = default;
  ~CQXKVORegistry() = default;
};

}  // namespace ctxmgr
