// Field tables: a constant list that names each stored field of an object, says how it is
// written and where it lives, so that two generic engines write any object to INI text and read
// it back: the section form (ini_section_form.h), one key per field, and the line form
// (ini_line_form.h), one comma-separated item per field. Build the entries from members:
//
//   constexpr IniFieldDesc kFields[] = {
//       IniStringField<&Record::name_>(resources::kIdsName),
//       IniNumberField<&Record::id_>(resources::kIdsID),
//   };
//
// A table is handed over as a span, so it needs no terminating entry.
#pragma once

#include <string>
#include <type_traits>

#include "platform/base/types.h"

namespace ctxmgr::persistence {

inline constexpr INT kIniFieldNumbers = 1;
inline constexpr INT kIniFieldString = 3;

struct IniFieldDesc {
  INT string_id;  // the string-table entry whose text is the key name in the section form
  INT kind;       // kIniFieldNumbers or kIniFieldString
  INT count;      // numbers: how many; string: 0
  // The member in the object: `count` 32-bit numbers, or a std::u16string.
  void* (*member)(void* object);
};

namespace field_detail {

template <class Pointer>
struct MemberOf;
template <class Class, class Type>
struct MemberOf<Type Class::*> {
  using Owner = Class;
  using Member = Type;
};

template <auto Member>
void* Place(void* object) {
  using Owner = typename MemberOf<decltype(Member)>::Owner;
  return &(static_cast<Owner*>(object)->*Member);
}

}  // namespace field_detail

// A member of 32-bit integers: LONG, DWORD, or an array of them (one number per element).
template <auto Member>
constexpr IniFieldDesc IniNumberField(INT string_id) {
  using Type = typename field_detail::MemberOf<decltype(Member)>::Member;
  using Element = std::remove_all_extents_t<Type>;
  static_assert(std::is_integral_v<Element> && sizeof(Element) == 4 && std::rank_v<Type> <= 1,
                "a number field holds 32-bit integers");
  constexpr INT count = std::rank_v<Type> == 1 ? static_cast<INT>(std::extent_v<Type>) : 1;
  return {string_id, kIniFieldNumbers, count, &field_detail::Place<Member>};
}

template <auto Member>
constexpr IniFieldDesc IniStringField(INT string_id) {
  using Type = typename field_detail::MemberOf<decltype(Member)>::Member;
  static_assert(std::is_same_v<Type, std::u16string>, "a string field is a std::u16string");
  return {string_id, kIniFieldString, 0, &field_detail::Place<Member>};
}

// The field's numbers (signed or unsigned 32-bit storage alike) or string in `object`.
inline LONG* NumbersOf(const IniFieldDesc& field, void* object) {
  return static_cast<LONG*>(field.member(object));
}
inline std::u16string* StringOf(const IniFieldDesc& field, void* object) {
  return static_cast<std::u16string*>(field.member(object));
}

}  // namespace ctxmgr::persistence
