#include "foundation/call_scope.h"

#include <new>

#include "foundation/error_report.h"
#include "platform/text/utf.h"

namespace ctxmgr {
namespace {

thread_local ScopeObserver scope_observer = nullptr;

}  // namespace

void SetScopeObserver(ScopeObserver observer) { scope_observer = observer; }

CAPITrace::CAPITrace(const char* scope_name, REFCLSID clsid, REFIID iid)
    : clsid_(clsid), iid_(iid) {
  try {
    if (scope_name != nullptr) scope_name_ = text::Utf8ToUtf16(scope_name);
  } catch (const std::bad_alloc&) {
    // The scope still works; its records then name no source.
  }
}

CAPITrace::~CAPITrace() {
  if (scope_observer != nullptr) scope_observer(*this);
  if (!FAILED(result) || HRESULT_FACILITY(result) != FACILITY_ITF || !HasIdentity()) return;
  // A record that cannot be published leaves the call's result as it is.
  (void)PublishErrorInfo(iid_, scope_name_.c_str(), nullptr, nullptr, 0);
}

void CAPITrace::SetError(const char* what, const char* detail, HRESULT code) {
  result = code;
  if (!FAILED(code)) return;
  if (!HasIdentity()) return;
  try {
    std::string text = text::Utf16ToUtf8(scope_name_) + ": ";
    if (what != nullptr) text += what;
    if (detail != nullptr) {
      text += ", ";
      text += detail;
    }
    ReportError(text.c_str(), code, clsid_, iid_, nullptr, 0, nullptr);
  } catch (const std::bad_alloc&) {
    // No memory for the text: nothing is published, the result stands.
  }
}

}  // namespace ctxmgr
