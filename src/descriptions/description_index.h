// DescriptionIndex: a description collection's index from context ID to position, so that a
// lookup need not walk the whole list. It answers exactly as the walk does: the first entry in
// list order whose ID equals the one asked for (ASCII case ignored), passing over stale
// descriptions, and ending at an entry that is not a description.
//
// The index knows only the descriptions of this library (CQXKVOCtxDesc), whose ID and stale flag
// it reads directly. At the first entry that is anything else (a caller's object, a proxy) it
// stops, and the lookup walks the rest of the list as the walk would from there.
//
// When it is right:
//   built ── at generation G and entries version V: every known description's ID and stale flag
//   │        as they are then
//   ├─ an entry is appended (V+1) ── the index adds it and stays right
//   ├─ an entry is removed or the list cleared (version moves otherwise) ── rebuilt at the next
//   │  lookup
//   └─ a description that some index has read changes its ID or its status word (the
//      generation moves) ── every index is rebuilt at its next lookup
// Debug builds compare every answer with the walk's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/object/variant.h"

namespace ctxmgr {

class CQXKVOCtxDesc;

namespace descriptions {

// Moved by every change of the ID or status word of a description that an index has read.
std::uint64_t IndexedDescriptionGeneration();
void NoteIndexedDescriptionChanged();

// The entry as a description of this library, or null.
CQXKVOCtxDesc* KnownDescription(const object::UniqueVariant& entry);

class DescriptionIndex {
 public:
  struct Answer {
    // Set when the index decided: the position found, or nullopt for no match.
    bool decided = false;
    std::optional<std::size_t> position;
    // Otherwise the lookup goes on by walking from here.
    std::size_t walk_from = 0;
  };

  Answer Lookup(std::span<const object::UniqueVariant> entries, std::uint64_t entries_version,
                std::u16string_view id);
  // Called after the last entry was appended, with the version that append gave.
  void NoteAppended(std::span<const object::UniqueVariant> entries, std::uint64_t entries_version);

 private:
  bool Current(std::uint64_t entries_version) const;
  void Rebuild(std::span<const object::UniqueVariant> entries, std::uint64_t entries_version);
  void Index(const object::UniqueVariant& entry, std::size_t position);

  std::uint64_t generation_ = 0;
  std::uint64_t entries_version_ = 0;
  bool built_ = false;
  static constexpr std::size_t kNoneUnknown = SIZE_MAX;

  std::size_t first_unknown_ = kNoneUnknown;
  std::size_t indexed_ = 0;
  std::unordered_map<std::u16string, std::size_t> first_position_;  // by folded ID
};

}  // namespace descriptions
}  // namespace ctxmgr
