// The .reg text format's content as data: keys in file order, each with the values to set or
// delete. Value data is held exactly as the wide registry functions take it (string types as
// UTF-16LE bytes with their terminators), whichever header and encoding the file had, so the
// parser, the writer and the store code share one form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/types.h"
#include "platform/registry/registry.h"

namespace ctxmgr::registry {

// The largest .reg file, in bytes of the file as written (UTF-8 or UTF-16): import reads no
// more, and export refuses a branch whose file would be larger, so that whatever is exported can
// be imported back.
inline constexpr std::size_t kMaxRegFileBytes = std::size_t{64} << 20;
// So that every value the store holds can be exported and imported back: one value of the
// largest size written as hex in UTF-16 (some 6.3 bytes a byte, its longest form), with the
// longest key path and value name, fits in such a file.
static_assert(std::size_t{kMaxValueBytes} * 7 + (std::size_t{1} << 20) <= kMaxRegFileBytes);

struct RegFileValue {
  std::u16string name;  // empty: the key's default value, written @
  bool remove = false;  // "name"=- : delete the value
  DWORD type = 0;
  std::vector<BYTE> data;

  bool operator==(const RegFileValue&) const = default;
};

struct RegFileKey {
  std::u16string root;     // the root's long name, e.g. HKEY_LOCAL_MACHINE
  std::u16string sub_key;  // below the root, names joined by single backslashes; may be empty
  bool remove = false;     // [-KEY]: delete the key with all below it
  std::vector<RegFileValue> values;

  std::u16string Path() const { return sub_key.empty() ? root : root + u"\\" + sub_key; }
  bool operator==(const RegFileKey&) const = default;
};

struct RegFile {
  std::vector<RegFileKey> keys;

  bool operator==(const RegFile&) const = default;
};

}  // namespace ctxmgr::registry
