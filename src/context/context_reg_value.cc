#include "context/context_reg_value.h"

#include <array>
#include <string>

#include "context/context_id.h"
#include "foundation/registry_access.h"
#include "platform/registry/read_snapshot.h"
#include "platform/registry/unique_key.h"

namespace ctxmgr {
namespace {

constexpr DWORD kValueBufferBytes = (kMaxContextValueChars + 1) * 2;

bool ContextKeyPath(BSTR context_id, QXKVO_RegPathEnum kind, const OLECHAR* append,
                    std::u16string* path) {
  if (context_id == nullptr) return false;
  const std::u16string_view id(context_id, SysStringLen(context_id));
  const std::u16string_view tail = append == nullptr ? u"" : append;
  return SUCCEEDED(context::ComposeRegistryPathText(id, kind, true, tail, path));
}

}  // namespace

HRESULT GetContextRegValue(BSTR context_id, QXKVO_RegPathEnum kind, const OLECHAR* append,
                           const OLECHAR* value_name, BSTR* text) {
  if (text == nullptr) return E_POINTER;
  std::u16string path;
  if (!ContextKeyPath(context_id, kind, append, &path)) return E_FAIL;
  // The open and the query see one state of the store (read_snapshot.h).
  const registry::ReadSnapshot snapshot;
  registry::UniqueKey key;
  if (OpenRegKey(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) {
    return E_FAIL;
  }
  // The value's type is not looked at: whatever it holds is read as wide text, which ends at its
  // first NUL or at the end of the data.
  std::array<char16_t, kValueBufferBytes / 2> buffer;
  const bool eight_bit = UseAnsiRegistry();
  // The 8-bit form reports an 8-bit count, which cannot bound the wide text it writes: there the
  // buffer is zeroed first, so that bytes past the value read as NUL.
  if (eight_bit) buffer.fill(u'\0');
  DWORD bytes = kValueBufferBytes;
  if (QueryRegValue(key.get(), value_name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()),
                    &bytes) != ERROR_SUCCESS) {
    return E_FAIL;
  }
  std::size_t units = buffer.size();
  if (!eight_bit) {
    // An odd last byte is a unit of its own whose high byte is 0, as in a zeroed buffer.
    units = (bytes + 1) / 2;
    if (bytes % 2 != 0) buffer[units - 1] &= 0x00FF;
  }
  // A value that fills the whole buffer without a NUL is longer than the longest readable value.
  const std::u16string_view held(buffer.data(), units);
  const auto end = held.find(u'\0');
  if (end == held.npos && units == buffer.size()) return E_FAIL;
  const std::u16string_view value = held.substr(0, end);
  object::UniqueBstr copy = object::UniqueBstr::From(value);
  if (copy.is_null()) return E_OUTOFMEMORY;
  *text = copy.release();
  return S_OK;
}

HRESULT SetContextRegValue(BSTR context_id, QXKVO_RegPathEnum kind, const OLECHAR* append,
                           const OLECHAR* value_name, BSTR text) {
  std::u16string path;
  if (!ContextKeyPath(context_id, kind, append, &path)) return E_FAIL;
  registry::UniqueKey key;
  if (CreateRegKey(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, key.put(),
                   nullptr) != ERROR_SUCCESS) {
    return E_FAIL;
  }
  if (text == nullptr) return E_FAIL;
  const DWORD bytes = (SysStringLen(text) + 1) * 2;
  if (SetRegValue(key.get(), value_name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes) !=
      ERROR_SUCCESS) {
    return E_FAIL;
  }
  return S_OK;
}

}  // namespace ctxmgr
