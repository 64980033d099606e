// Counted wide strings (BSTR) as the object platform hands them between callers: UTF-16 text
// allocated by this runtime, its length kept in front of the first unit and a NUL after the last.
// A null BSTR and an empty one are different values inside the process; callers that must treat
// them alike use SysStringLen, which gives 0 for both. UniqueBstr owns one BSTR.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/base/hresult.h"
#include "platform/base/types.h"

namespace ctxmgr {

using BSTR = OLECHAR*;

// Each returns null when the memory cannot be had (or the length cannot be represented); the
// caller then answers E_OUTOFMEMORY.
BSTR SysAllocString(const OLECHAR* text);
// Copies `length` units of `text`, which may hold NULs; with a null `text` the units are zeroed.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// A BSTR of `bytes` bytes (possibly odd), copied from `data` or zeroed when `data` is null.
BSTR SysAllocStringByteLen(const char* data, UINT bytes);
// Replace *bstr with a new copy of `text`; TRUE on success, FALSE (and *bstr unchanged) otherwise.
INT SysReAllocString(BSTR* bstr, const OLECHAR* text);
INT SysReAllocStringLen(BSTR* bstr, const OLECHAR* text, UINT length);
void SysFreeString(BSTR bstr);
UINT SysStringLen(BSTR bstr);
UINT SysStringByteLen(BSTR bstr);

}  // namespace ctxmgr

namespace ctxmgr::object {

// The text of `bstr`; a null BSTR reads as empty.
inline std::u16string_view BstrView(BSTR bstr) {
  return {bstr == nullptr ? u"" : bstr, SysStringLen(bstr)};
}

// A new BSTR copy of `text` into *out, for an operation's output; E_OUTOFMEMORY, and *out
// untouched, when the copy cannot be had.
[[nodiscard]] inline HRESULT CopyBstrOut(std::u16string_view text, BSTR* out) {
  BSTR copy = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  if (copy == nullptr) return E_OUTOFMEMORY;
  *out = copy;
  return S_OK;
}

class UniqueBstr {
 public:
  UniqueBstr() = default;
  // Takes ownership of `owned`.
  explicit UniqueBstr(BSTR owned) : bstr_(owned) {}
  UniqueBstr(const UniqueBstr&) = delete;
  UniqueBstr& operator=(const UniqueBstr&) = delete;
  UniqueBstr(UniqueBstr&& other) noexcept : bstr_(other.release()) {}
  UniqueBstr& operator=(UniqueBstr&& other) noexcept;
  ~UniqueBstr() { SysFreeString(bstr_); }

  // A copy of `text`; a null result means the allocation failed.
  static UniqueBstr From(std::u16string_view text);
  static UniqueBstr FromUtf8(std::string_view utf8);

  BSTR get() const { return bstr_; }
  // Frees the current string and hands out the slot for an out argument.
  BSTR* put();
  BSTR release();
  void reset(BSTR owned = nullptr);
  bool is_null() const { return bstr_ == nullptr; }
  std::size_t size() const { return SysStringLen(bstr_); }
  std::u16string_view view() const { return BstrView(bstr_); }

 private:
  BSTR bstr_ = nullptr;
};

}  // namespace ctxmgr::object
