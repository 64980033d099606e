/*
 * Answers lookups by context ID from a hash map that is rebuilt only when it may be out of date.
 * Lookup first compares the list version and a shared generation counter with the values noted at
 * the last build. Rebuild and NoteAppended both feed entries to Index in list order, which the
 * first-match rule depends on.
 */
#include "descriptions/description_index.h"

#include <atomic>

#include "descriptions/ctx_desc.h"
#include "platform/text/ascii_case.h"

namespace ctxmgr::descriptions {
namespace {

// One counter for all indexes, so a change makes each of them rebuild, even one that does not hold
// the description.
std::atomic<std::uint64_t> generation{0};

}  // namespace

std::uint64_t IndexedDescriptionGeneration() { return generation.load(std::memory_order_relaxed); }

void NoteIndexedDescriptionChanged() { generation.fetch_add(1, std::memory_order_relaxed); }

// The pointer is borrowed: no reference is added, and the entry must outlive its use.
CQXKVOCtxDesc* KnownDescription(const object::UniqueVariant& entry) {
  const VARIANT* v = entry.get();
  if (v->vt != VT_DISPATCH || v->pdispVal == nullptr) return nullptr;
  return dynamic_cast<CQXKVOCtxDesc*>(v->pdispVal);
}

bool DescriptionIndex::Current(std::uint64_t entries_version) const {
  return built_ && entries_version_ == entries_version &&
         generation_ == IndexedDescriptionGeneration();
}

DescriptionIndex::Answer DescriptionIndex::Lookup(std::span<const object::UniqueVariant> entries,
                                                  std::uint64_t entries_version,
                                                  std::u16string_view id) {
  if (!Current(entries_version)) Rebuild(entries, entries_version);
  Answer answer;
  // A hit can be returned at once, because mapped positions lie before the first unknown entry.
  const auto found = first_position_.find(text::AsciiLowered(id));
  if (found != first_position_.end()) {
    answer.decided = true;
    answer.position = found->second;
    return answer;
  }
  if (first_unknown_ == kNoneUnknown || first_unknown_ >= entries.size()) {
    answer.decided = true;
    return answer;
  }
  answer.walk_from = first_unknown_;
  return answer;
}

void DescriptionIndex::NoteAppended(std::span<const object::UniqueVariant> entries,
                                    std::uint64_t entries_version) {
  // With version 7 and 3 entries indexed, only version 8 with 4 entries is a plain append.
  // Anything else drops the index until the next lookup.
  if (!built_ || entries_version != entries_version_ + 1 ||
      generation_ != IndexedDescriptionGeneration() || entries.size() != indexed_ + 1) {
    built_ = false;
    return;
  }
  Index(entries.back(), entries.size() - 1);
  entries_version_ = entries_version;
  // Reading the new entry may have marked it; that does not move the generation.
}

void DescriptionIndex::Rebuild(std::span<const object::UniqueVariant> entries,
                               std::uint64_t entries_version) {
  first_position_.clear();
  first_unknown_ = kNoneUnknown;
  indexed_ = 0;
  for (std::size_t position = 0; position < entries.size(); ++position) {
    Index(entries[position], position);
  }
  generation_ = IndexedDescriptionGeneration();
  entries_version_ = entries_version;
  built_ = true;
}

// Behind the first unknown entry nothing is indexed: the walk decides there.
void DescriptionIndex::Index(const object::UniqueVariant& entry, std::size_t position) {
  // Counted even for entries that are not mapped, as NoteAppended compares this number with the
  // list size.
  indexed_ = position + 1;
  if (first_unknown_ != kNoneUnknown) return;
  CQXKVOCtxDesc* description = KnownDescription(entry);
  if (description == nullptr) {
    first_unknown_ = position;
    return;
  }
  if (description->IsStaleForIndex()) return;
  // try_emplace keeps an existing position: an ID at 0 and again at 2 stays at 0.
  first_position_.try_emplace(text::AsciiLowered(description->ContextIdForIndex()), position);
}

}  // namespace ctxmgr::descriptions
