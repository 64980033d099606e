/*
 * Lays each string out in one malloc block: a four-byte count, the text and two NUL bytes. Callers
 * hold a pointer to the text, so reading the length or freeing the string first steps back over
 * the count. The allocating calls all end in AllocateBytes, and UniqueBstr adds single ownership
 * on top of them. For u"ab" the count is 4 and the block takes 4 + 4 + 2 = 10 bytes.
 */
#include "platform/object/bstr.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "platform/text/utf.h"

namespace ctxmgr {
namespace {

// The byte count sits in the four bytes before the text; the allocation keeps two NUL bytes
// after the text so that even an odd byte length ends in a whole NUL unit.
using Prefix = std::uint32_t;
// 4294967295 - 4 - 2 = 4294967289, so the whole block's size still fits in 32 bits.
constexpr std::size_t kMaxBytes = std::numeric_limits<Prefix>::max() - sizeof(Prefix) - 2;

// Valid only for a non-null pointer that AllocateBytes gave out; any other would lead to foreign
// memory.
char* BlockOf(BSTR bstr) { return reinterpret_cast<char*>(bstr) - sizeof(Prefix); }

Prefix ByteCountOf(BSTR bstr) {
  Prefix bytes = 0;
  std::memcpy(&bytes, BlockOf(bstr), sizeof(Prefix));
  return bytes;
}

BSTR AllocateBytes(const void* data, std::size_t bytes) {
  if (bytes > kMaxBytes) return nullptr;
  auto* block = static_cast<char*>(std::malloc(sizeof(Prefix) + bytes + 2));
  if (block == nullptr) return nullptr;
  const auto count = static_cast<Prefix>(bytes);
  std::memcpy(block, &count, sizeof(Prefix));
  char* text = block + sizeof(Prefix);
  if (data != nullptr) {
    std::memcpy(text, data, bytes);
  } else {
    std::memset(text, 0, bytes);
  }
  text[bytes] = '\0';
  text[bytes + 1] = '\0';
  return static_cast<BSTR>(static_cast<void*>(text));
}

}  // namespace

BSTR SysAllocString(const OLECHAR* text) {
  if (text == nullptr) return nullptr;
  return AllocateBytes(text, std::char_traits<char16_t>::length(text) * sizeof(OLECHAR));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  // Widened before multiplying, so that with a 64-bit size_t a length of 0x80000000 becomes
  // 4294967296 bytes and is refused instead of wrapping to 0.
  return AllocateBytes(text, static_cast<std::size_t>(length) * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(const char* data, UINT bytes) { return AllocateBytes(data, bytes); }

INT SysReAllocString(BSTR* bstr, const OLECHAR* text) {
  if (bstr == nullptr) return FALSE;
  // A null text frees the string and counts as success, whereas SysReAllocStringLen with a null
  // text makes a zeroed string of the given length.
  if (text == nullptr) {
    SysFreeString(*bstr);
    *bstr = nullptr;
    return TRUE;
  }
  return SysReAllocStringLen(bstr, text,
                             static_cast<UINT>(std::char_traits<char16_t>::length(text)));
}

INT SysReAllocStringLen(BSTR* bstr, const OLECHAR* text, UINT length) {
  if (bstr == nullptr) return FALSE;
  // A fresh copy first: `text` may point into the string being replaced.
  BSTR fresh = SysAllocStringLen(text, length);
  if (fresh == nullptr) return FALSE;
  SysFreeString(*bstr);
  *bstr = fresh;
  return TRUE;
}

void SysFreeString(BSTR bstr) {
  if (bstr != nullptr) std::free(BlockOf(bstr));
}

UINT SysStringLen(BSTR bstr) {
  // An odd last byte is not counted: 5 bytes give 2 units.
  return bstr == nullptr ? 0 : ByteCountOf(bstr) / static_cast<UINT>(sizeof(OLECHAR));
}

UINT SysStringByteLen(BSTR bstr) { return bstr == nullptr ? 0 : ByteCountOf(bstr); }

}  // namespace ctxmgr

namespace ctxmgr::object {

UniqueBstr& UniqueBstr::operator=(UniqueBstr&& other) noexcept {
  if (this != &other) reset(other.release());
  return *this;
}

UniqueBstr UniqueBstr::From(std::u16string_view text) {
  // A longer text would have its length cut by the cast below. An empty text gives an empty
  // string, not null, so null stands for failure.
  if (text.size() > std::numeric_limits<UINT>::max()) return UniqueBstr();
  return UniqueBstr(SysAllocStringLen(text.data() == nullptr ? u"" : text.data(),
                                      static_cast<UINT>(text.size())));
}

UniqueBstr UniqueBstr::FromUtf8(std::string_view utf8) { return From(text::Utf8ToUtf16(utf8)); }

// Frees first, because the callee overwrites the slot and the old pointer would be lost.
BSTR* UniqueBstr::put() {
  reset();
  return &bstr_;
}

// From here on the caller has to free the string.
BSTR UniqueBstr::release() {
  BSTR owned = bstr_;
  bstr_ = nullptr;
  return owned;
}

void UniqueBstr::reset(BSTR owned) {
  // Without this, resetting to the string already held would free it and keep the dangling
  // pointer.
  if (owned == bstr_) return;
  SysFreeString(bstr_);
  bstr_ = owned;
}

}  // namespace ctxmgr::object
