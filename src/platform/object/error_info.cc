/*
 * Builds error records and keeps at most one current per thread. A record is filled through
 * ICreateErrorInfo, read through IErrorInfo on the same object, and passed from a failing call to
 * its caller with SetErrorInfo and GetErrorInfo. Reading the current record also removes it, so it
 * reaches one caller only.
 */
#include "platform/object/error_info.h"

#include <span>

#include "platform/object/com_object.h"
#include "platform/object/com_ptr.h"

namespace ctxmgr {
namespace {

class ErrorRecord : public object::ObjectRoot, public ICreateErrorInfo, public IErrorInfo {
 public:
  // A record may stay current on a thread long after the call that made it, so it is left out of
  // the module lock count, which it would otherwise keep raised.
  static constexpr bool kCountsModuleLock = false;
  static std::span<const object::InterfaceEntry> InterfaceMap() {
    static constexpr object::InterfaceEntry kMap[] = {
        object::InterfaceOf<ErrorRecord, IErrorInfo>(),
        object::InterfaceOf<ErrorRecord, ICreateErrorInfo>(),
    };
    return kMap;
  }

  HRESULT GetGUID(GUID* guid) override {
    if (guid == nullptr) return E_INVALIDARG;
    *guid = guid_;
    return S_OK;
  }
  HRESULT GetSource(BSTR* source) override { return CopyOut(source_, source); }
  HRESULT GetDescription(BSTR* description) override { return CopyOut(description_, description); }
  HRESULT GetHelpFile(BSTR* help_file) override { return CopyOut(help_file_, help_file); }
  HRESULT GetHelpContext(DWORD* help_context) override {
    if (help_context == nullptr) return E_INVALIDARG;
    *help_context = help_context_;
    return S_OK;
  }

  HRESULT SetGUID(REFGUID guid) override {
    guid_ = guid;
    return S_OK;
  }
  HRESULT SetSource(LPOLESTR source) override { return CopyIn(source, &source_); }
  HRESULT SetDescription(LPOLESTR description) override {
    return CopyIn(description, &description_);
  }
  HRESULT SetHelpFile(LPOLESTR help_file) override { return CopyIn(help_file, &help_file_); }
  HRESULT SetHelpContext(DWORD help_context) override {
    help_context_ = help_context;
    return S_OK;
  }

 private:
  static HRESULT CopyOut(const object::UniqueBstr& field, BSTR* out) {
    if (out == nullptr) return E_INVALIDARG;
    *out = nullptr;
    // An unset field is a success with a null string; a field set to an empty text is not null and
    // comes back as an empty BSTR.
    if (field.is_null()) return S_OK;
    *out = SysAllocStringLen(field.get(), static_cast<UINT>(field.size()));
    return *out == nullptr ? E_OUTOFMEMORY : S_OK;
  }
  static HRESULT CopyIn(LPOLESTR text, object::UniqueBstr* field) {
    if (text == nullptr) {
      field->reset();
      return S_OK;
    }
    // The copy is made before the field changes, so a failed allocation keeps the old text. It
    // ends at the first null character.
    BSTR copy = SysAllocString(text);
    if (copy == nullptr) return E_OUTOFMEMORY;
    field->reset(copy);
    return S_OK;
  }

  GUID guid_ = GUID_NULL;
  object::UniqueBstr source_;
  object::UniqueBstr description_;
  object::UniqueBstr help_file_;
  DWORD help_context_ = 0;
};

// Each thread's pointer releases its remaining record when the thread ends.
thread_local ComPtr<IErrorInfo> current_record;

}  // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** record) {
  if (record == nullptr) return E_INVALIDARG;
  return object::CreateInstance<ErrorRecord>(nullptr, ICreateErrorInfo::kIid,
                                             reinterpret_cast<void**>(record));
}

HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* record) {
  if (reserved != 0) return E_INVALIDARG;
  // The slot takes its own reference and drops the one to the previous record; the caller keeps
  // its own.
  current_record = record;
  return S_OK;
}

HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** record) {
  // Refused arguments leave the current record in place. Otherwise Detach moves the slot's
  // reference to the caller without a release, so a second call finds nothing and answers S_FALSE.
  if (record == nullptr || reserved != 0) return E_INVALIDARG;
  *record = current_record.Detach();
  return *record == nullptr ? S_FALSE : S_OK;
}

}  // namespace ctxmgr
