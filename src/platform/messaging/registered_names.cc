// Registered window messages and global atoms: two process-wide tables of names numbered in
// 0xC000..0xFFFF. A registered message lives as long as the process; an atom as long as it is
// counted.
#include <array>
#include <map>
#include <mutex>
#include <string>

#include "platform/messaging/messaging.h"
#include "platform/text/ascii_case.h"

namespace ctxmgr {
namespace {

// 0xFFFF - 0xC000 + 1 = 0x4000, which is 16384 numbers for each of the two tables.
constexpr std::size_t kNumbers = kLastRegisteredNumber - kFirstRegisteredNumber + 1;

// The view points into the caller's buffer, so it must be copied before it is stored. On false it
// may still have been set.
bool UsableName(const char16_t* name, std::u16string_view* view) {
  if (name == nullptr) return false;
  *view = name;
  return !view->empty() && view->size() <= kMaxAtomNameChars;
}

// Both maps gain one entry per registration and lose none, so their size also tells the next free
// number.
struct MessageNames {
  std::mutex mutex;
  std::map<std::u16string, UINT> numbers;  // by folded name
  std::map<UINT, std::u16string> names;    // as first registered
};

MessageNames& TheMessageNames() {
  static MessageNames* const names = new MessageNames;
  return *names;
}

// A count of 0 marks the number as free. The folded name is kept so that the last deletion can
// find its key in by_name.
struct AtomEntry {
  std::u16string name;  // empty: the number is free
  std::u16string folded;
  ULONG count = 0;
};

struct AtomTable {
  std::mutex mutex;
  std::array<AtomEntry, kNumbers> entries;
  std::map<std::u16string, std::size_t> by_name;  // folded name → entry
};

AtomTable& TheAtomTable() {
  static AtomTable* const table = new AtomTable;
  return *table;
}

// The caller must hold the table's mutex for as long as it uses the entry. No upper check is
// needed: an atom has 16 bits, so the highest index is 0xFFFF - 0xC000 = 0x3FFF, the last entry.
AtomEntry* HeldEntry(AtomTable& table, ATOM atom) {
  if (atom < kFirstRegisteredNumber) return nullptr;
  AtomEntry& entry = table.entries[atom - kFirstRegisteredNumber];
  return entry.count == 0 ? nullptr : &entry;
}

}  // namespace

UINT RegisterWindowMessageW(const char16_t* name) {
  std::u16string_view view;
  if (!UsableName(name, &view)) return 0;
  MessageNames& names = TheMessageNames();
  const std::lock_guard lock(names.mutex);
  std::u16string folded = text::AsciiLowered(view);
  const auto found = names.numbers.find(folded);
  if (found != names.numbers.end()) return found->second;
  // Checked after the lookup, so names already registered still get their number when the range is
  // full.
  if (names.numbers.size() == kNumbers) return 0;
  // With two names registered, the third gets 0xC002.
  const UINT number = kFirstRegisteredNumber + static_cast<UINT>(names.numbers.size());
  names.numbers.emplace(std::move(folded), number);
  names.names.emplace(number, std::u16string(view));
  return number;
}

std::u16string RegisteredMessageName(UINT message) {
  MessageNames& names = TheMessageNames();
  const std::lock_guard lock(names.mutex);
  const auto found = names.names.find(message);
  return found == names.names.end() ? std::u16string() : found->second;
}

ATOM GlobalAddAtomW(const char16_t* name) {
  std::u16string_view view;
  if (!UsableName(name, &view)) return 0;
  AtomTable& table = TheAtomTable();
  const std::lock_guard lock(table.mutex);
  std::u16string folded = text::AsciiLowered(view);
  const auto found = table.by_name.find(folded);
  if (found != table.by_name.end()) {
    // The first spelling stays; a later one that differs only in case just raises the count.
    ++table.entries[found->second].count;
    return static_cast<ATOM>(kFirstRegisteredNumber + found->second);
  }
  // Takes the lowest free number, so a freed one is used again before higher free ones. With all
  // 16384 held, the loop ends and the result is 0.
  for (std::size_t index = 0; index < kNumbers; ++index) {
    AtomEntry& entry = table.entries[index];
    if (entry.count != 0) continue;
    entry.name = view;
    entry.folded = folded;
    entry.count = 1;
    // The move comes last because entry.folded above needed its own copy.
    table.by_name.emplace(std::move(folded), index);
    return static_cast<ATOM>(kFirstRegisteredNumber + index);
  }
  return 0;
}

ATOM GlobalFindAtomW(const char16_t* name) {
  std::u16string_view view;
  if (!UsableName(name, &view)) return 0;
  AtomTable& table = TheAtomTable();
  const std::lock_guard lock(table.mutex);
  const auto found = table.by_name.find(text::AsciiLowered(view));
  if (found == table.by_name.end()) return 0;
  return static_cast<ATOM>(kFirstRegisteredNumber + found->second);
}

ATOM GlobalDeleteAtom(ATOM atom) {
  AtomTable& table = TheAtomTable();
  const std::lock_guard lock(table.mutex);
  AtomEntry* entry = HeldEntry(table, atom);
  if (entry == nullptr) return atom;
  if (--entry->count == 0) {
    // Has to precede the reset below, which clears the key used here. An atom added twice goes
    // from 2 to 1 on the first deletion and gets here only on the second.
    table.by_name.erase(entry->folded);
    *entry = AtomEntry();
  }
  return 0;
}

UINT GlobalGetAtomNameW(ATOM atom, char16_t* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  AtomTable& table = TheAtomTable();
  const std::lock_guard lock(table.mutex);
  const AtomEntry* entry = HeldEntry(table, atom);
  if (entry == nullptr) return 0;
  // For "abcdef" and size 4 this is min(6, 3) = 3, with the NUL at buffer[3]. Size 1 writes only
  // the NUL and returns 0, the same answer as for an atom that is not held.
  const std::size_t copied = std::min(entry->name.size(), static_cast<std::size_t>(size) - 1);
  entry->name.copy(buffer, copied);
  buffer[copied] = u'\0';
  return static_cast<UINT>(copied);
}

}  // namespace ctxmgr
