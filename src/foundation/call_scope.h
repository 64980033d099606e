// CAPITrace, the call scope an operation opens on entry: it holds the operation's result and, on
// every way out, turns an interface-specific failure into error information for the caller.
//
//   HRESULT CQXKVOCtxMgr::RemoveContext(BSTR id) {
//     CAPITrace scope(scope_names::kCtxMgrRemoveContext, kClsid, DIQXKVOCtxMgr::kIid);
//     ...
//     scope.SetError("RegDeleteTree", nullptr, hr);
//     return scope.result;
//   }
//
// Only failures of FACILITY_ITF leave a record at the end of a scope, and only for a scope opened
// with both a class ID and an interface ID; SetError publishes a described record for any
// failure of such a scope. The trace texts go nowhere.
#pragma once

#include <string>

#include "platform/base/hresult.h"
#include "platform/object/guid.h"

namespace ctxmgr {

class CAPITrace {
 public:
  // `scope_name` is 8-bit text (see call_scope_names.h for the system's scopes).
  CAPITrace(const char* scope_name, REFCLSID clsid, REFIID iid);
  CAPITrace(const CAPITrace&) = delete;
  CAPITrace& operator=(const CAPITrace&) = delete;
  virtual ~CAPITrace();

  // Stores `code` as the result; for a failure, publishes "<scope>: <what>[, <detail>]".
  void SetError(const char* what, const char* detail, HRESULT code);
  void SetInvalidArg(const char* what) { SetError(what, nullptr, E_INVALIDARG); }
  // Progress texts are not written, kept or shown anywhere.
  void Trace(const char*) const {}

  const std::u16string& scope_name() const { return scope_name_; }
  REFCLSID clsid() const { return clsid_; }
  REFIID iid() const { return iid_; }

  // The operation's outcome, read and written by the operation directly.
  HRESULT result = S_OK;

 private:
  bool HasIdentity() const { return clsid_ != GUID_NULL && iid_ != GUID_NULL; }

  std::u16string scope_name_;
  CLSID clsid_;
  IID iid_;
};

// For tests: called on the scope's thread as each scope of that thread ends, before it publishes
// anything, so a test can see which scopes an operation opened and what they recorded. Null
// (the default) observes nothing.
using ScopeObserver = void (*)(const CAPITrace& scope);
void SetScopeObserver(ScopeObserver observer);

}  // namespace ctxmgr
