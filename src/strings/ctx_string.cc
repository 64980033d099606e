#include "strings/ctx_string.h"

#include <array>
#include <atomic>

#include "foundation/registry_access.h"
#include "platform/object/bstr.h"
#include "platform/object/guard_memory.h"
#include "platform/registry/read_snapshot.h"
#include "platform/registry/registry.h"
#include "platform/registry/unique_key.h"
#include "platform/text/utf.h"
#include "strings/internal/bstr_text.h"
#include "strings/internal/stored_text.h"

namespace ctxmgr {
namespace {

using strings::CopyOut;
using strings::View;

HKEY RootOf(LONG value) { return RegRootFromValue(static_cast<std::uint32_t>(value)); }

// The store's own answer to running out of memory is passed on as such, so that a caller can
// tell it from a missing or unreadable value.
[[nodiscard]] HRESULT FailureOf(LSTATUS status) {
  return status == ERROR_NOT_ENOUGH_MEMORY ? E_OUTOFMEMORY : E_FAIL;
}

// A statistic only; relaxed order is enough.
std::atomic<std::uint64_t> registry_reads{0};

}  // namespace

CQXKVOCtxString::CQXKVOCtxString() : CQXKVOBaseObject(kNameResourceID) {}

std::span<const object::InterfaceEntry> CQXKVOCtxString::InterfaceMap() {
  using Self = CQXKVOCtxString;
  static constexpr object::InterfaceEntry kMap[] = {
      object::InterfaceOf<Self, DIQXKVOCtxString, object::DispatchImpl<DIQXKVOCtxString>>(),
      object::InterfaceOf<Self, IDispatch, object::DispatchImpl<DIQXKVOCtxString>>(),
      object::InterfaceOf<Self, ISupportErrorInfo>(),
      object::InterfaceOf<Self, IQXKVOPropStorage>(),
      object::InterfaceOf<Self, IQXKVONamedObject>(),
  };
  return kMap;
}

HRESULT CQXKVOCtxString::FinalConstruct() {
  LoadNameFromResource();
  return S_OK;
}

HRESULT CQXKVOCtxString::get_Name(BSTR* pbstrName) { return GetObjectName(pbstrName); }
HRESULT CQXKVOCtxString::put_Name(BSTR bstrName) { return SetObjectName(bstrName); }

HRESULT CQXKVOCtxString::get_ID(LONG* plID) {
  if (plID == nullptr) return E_POINTER;
  *plID = id_;
  return S_OK;
}

HRESULT CQXKVOCtxString::put_ID(LONG lID) {
  id_ = lID;
  return S_OK;
}

HRESULT CQXKVOCtxString::get_IsDynamic(LONG* pbIsDynamic) {
  if (pbIsDynamic == nullptr) return E_POINTER;
  *pbIsDynamic = is_dynamic_;
  return S_OK;
}

HRESULT CQXKVOCtxString::put_IsDynamic(LONG bIsDynamic) {
  is_dynamic_ = bIsDynamic;
  return S_OK;
}

HRESULT CQXKVOCtxString::get_RegRoot(LONG* phRegRoot) {
  if (phRegRoot == nullptr) return E_POINTER;
  *phRegRoot = reg_root_;
  return S_OK;
}

HRESULT CQXKVOCtxString::put_RegRoot(LONG hRegRoot) {
  if (hRegRoot != reg_root_) value_.clear();
  reg_root_ = hRegRoot;
  return S_OK;
}

HRESULT CQXKVOCtxString::get_RegPath(BSTR* pbstrRegPath) {
  if (pbstrRegPath == nullptr) return E_POINTER;
  return CopyOut(reg_path_, pbstrRegPath);
}

HRESULT CQXKVOCtxString::put_RegPath(BSTR bstrRegPath) {
  if (View(bstrRegPath) == reg_path_) return S_OK;
  return object::GuardMemory([&] {
    reg_path_ = View(bstrRegPath);
    value_.clear();
    return S_OK;
  });
}

HRESULT CQXKVOCtxString::get_RegKeyName(BSTR* pbstrRegKeyName) {
  if (pbstrRegKeyName == nullptr) return E_POINTER;
  return CopyOut(reg_key_name_, pbstrRegKeyName);
}

HRESULT CQXKVOCtxString::put_RegKeyName(BSTR bstrRegKeyName) {
  if (View(bstrRegKeyName) == reg_key_name_) return S_OK;
  return object::GuardMemory([&] {
    reg_key_name_ = View(bstrRegKeyName);
    value_.clear();
    return S_OK;
  });
}

HRESULT CQXKVOCtxString::get_Value(BSTR* pbstrValue) {
  if (pbstrValue == nullptr) return E_POINTER;
  return object::GuardMemory([&] {
    const HRESULT hr = ReadValue();
    if (FAILED(hr)) return hr;
    return CopyOut(value_, pbstrValue);
  });
}

HRESULT CQXKVOCtxString::put_Value(BSTR bstrValue) {
  return object::GuardMemory([&] { return WriteValue(View(bstrValue)); });
}

HRESULT CQXKVOCtxString::ReadValue() {
  if (is_dynamic_ == 0 && !value_.empty()) return S_OK;
  if (reg_root_ == 0) return is_dynamic_ != 0 ? E_FAIL : S_OK;
  return ReadFromRegistry();
}

std::uint64_t CQXKVOCtxString::RegistryReads() {
  return registry_reads.load(std::memory_order_relaxed);
}

HRESULT CQXKVOCtxString::ReadFromRegistry() {
  registry_reads.fetch_add(1, std::memory_order_relaxed);
  // The open and the query (and a link's target read after them) see one state of the store, in
  // one read transaction; a default written for a missing target ends it and reads go on afresh.
  const registry::ReadSnapshot snapshot;
  registry::UniqueKey key;
  const LSTATUS opened = OpenRegKey(RootOf(reg_root_), reg_path_.c_str(), 0, KEY_READ, key.put());
  if (opened != ERROR_SUCCESS) return FailureOf(opened);
  // Room for the longest stored text and its terminator; a longer one is a failed read. One more
  // zero unit that the query never writes ends any data, terminated or not.
  std::array<char16_t, kMaxStoredTextLength + 2> buffer{};
  DWORD type = REG_NONE;
  DWORD bytes = (kMaxStoredTextLength + 1) * sizeof(char16_t);
  const LSTATUS queried = QueryRegValue(key.get(), reg_key_name_.c_str(), nullptr, &type,
                                        reinterpret_cast<BYTE*>(buffer.data()), &bytes);
  if (queried != ERROR_SUCCESS) return value_.empty() ? FailureOf(queried) : S_OK;
  // Whatever the value's type, its data is taken as text, up to its first NUL. (The byte count
  // passed back is not used: the 8-bit form reports 8-bit bytes.) Text stored without its NUL can
  // fill the whole buffer: more than the longest stored text is a failed read in either form.
  // Read in the 8-bit form, the limit counts the text's 8-bit bytes.
  const std::u16string_view text(buffer.data());
  if (text.size() > kMaxStoredTextLength ||
      (UseAnsiRegistry() && text::Utf16ToUtf8(text).size() > kMaxStoredTextLength)) {
    return value_.empty() ? E_FAIL : S_OK;
  }
  ApplyStoredText(text);
  return S_OK;
}

void CQXKVOCtxString::ApplyStoredText(std::u16string_view text) {
  StoredText stored = ParseStoredText(text, link_depth_ < kMaxLinkDepth);
  id_ = stored.id;
  is_dynamic_ = stored.is_dynamic;
  switch (stored.form) {
    case StoredTextForm::kEmpty:
      return;
    case StoredTextForm::kPlain:
    case StoredTextForm::kShort:
    case StoredTextForm::kWritten:
      value_ = std::move(stored.value);
      return;
    case StoredTextForm::kLink:
      break;
  }
  // The string moves to the link's target for good; the cached value stays until read there.
  ++link_depth_;
  if (stored.link_root != 0) reg_root_ = static_cast<LONG>(stored.link_root);
  reg_path_ = std::move(stored.link_path);
  reg_key_name_ = std::move(stored.link_value_name);
  if (FAILED(ReadValue())) {
    if (!stored.link_default.empty()) {
      (void)WriteValue(stored.link_default);  // a failure leaves the target as it was
    } else {
      value_.clear();
    }
  }
  --link_depth_;
}

bool CQXKVOCtxString::StoredValueEquals(const std::u16string& data) const {
  registry::UniqueKey key;
  if (OpenRegKey(RootOf(reg_root_), reg_path_.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) {
    return false;
  }
  // One unit more than the text and its terminator, so that longer stored data does not fit.
  std::u16string stored(data.size() + 2, u'\0');
  DWORD type = REG_NONE;
  DWORD stored_bytes = static_cast<DWORD>(stored.size() * sizeof(char16_t));
  if (QueryRegValue(key.get(), reg_key_name_.c_str(), nullptr, &type,
                    reinterpret_cast<BYTE*>(stored.data()), &stored_bytes) != ERROR_SUCCESS ||
      type != REG_SZ) {
    return false;
  }
  return std::u16string_view(stored.data()) == data;
}

HRESULT CQXKVOCtxString::WriteValue(std::u16string_view value) {
  if (id_ < 0) return E_FAIL;
  if (reg_root_ == 0) {
    value_ = value;
    return S_OK;
  }
  const std::optional<std::string> written = ComposeWrittenForm(id_, is_dynamic_, value);
  if (!written) return E_INVALIDARG;
  const std::u16string data = text::Utf8ToUtf16(*written);
  const auto bytes = static_cast<DWORD>((data.size() + 1) * sizeof(char16_t));
  // A value that already holds this text is not written again: loading a state file assigns
  // every string, and most of them come back unchanged.
  if (StoredValueEquals(data)) {
    value_ = value;
    return S_OK;
  }
  registry::UniqueKey key;
  const LSTATUS created = CreateRegKey(RootOf(reg_root_), reg_path_.c_str(), 0, nullptr, 0,
                                       KEY_READ | KEY_WRITE, nullptr, key.put(), nullptr);
  if (created != ERROR_SUCCESS) return FailureOf(created);
  value_ = value;
  const LSTATUS set = SetRegValue(key.get(), reg_key_name_.c_str(), 0, REG_SZ,
                                  reinterpret_cast<const BYTE*>(data.c_str()), bytes);
  if (set != ERROR_SUCCESS) return FailureOf(set);
  return S_OK;
}

}  // namespace ctxmgr
