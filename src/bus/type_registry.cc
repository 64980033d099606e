/*
 * Turns dispatch tables into the D-Bus descriptions used to serve and call them. AddLibrary builds
 * one BusInterface per new IID, with names and signatures worked out once per member, and indexes
 * it by IID and by name. The lookups return pointers into the registry, or null when nothing
 * matches.
 */
#include "bus/type_registry.h"

#include "bus/bus_contract.h"
#include "platform/text/utf.h"

namespace ctxmgr::bus {

std::string ParamSignature(const object::ParamInfo& param) {
  switch (param.vt) {
    case VT_BSTR:
      // A D-Bus string cannot be null, so a nullable one travels as a struct of a boolean and a
      // string.
      return (param.flags & object::kParamNullable) != 0 ? "(bs)" : "s";
    case VT_I4:
      return "i";
    case VT_BOOL:
      return "b";
    case VT_VARIANT:
      return "v";
    default:  // VT_DISPATCH, VT_UNKNOWN
      return "o";
  }
}

namespace {

// A property's getter and setter share one name in the table; the prefixes keep them apart on the
// bus.
std::string MemberName(const object::MemberInfo& member) {
  const std::string name = text::Utf16ToUtf8(member.name);
  switch (member.kind) {
    case object::MemberKind::kPropertyGet:
      return "get_" + name;
    case object::MemberKind::kPropertyPut:
      return "put_" + name;
    default:
      return name;
  }
}

// For an in string a and an out long b this gives in "s", out "ii" and the names a, hr, b, each
// ended by a NUL. In names must precede out names, the order sd-bus reads them in.
BusMember Describe(const object::MemberInfo& member) {
  BusMember described{&member, MemberName(member), "", "i", ""};
  std::string out_names = "hr";
  out_names.push_back('\0');
  for (const object::ParamInfo& param : member.params) {
    std::string name = text::Utf16ToUtf8(param.name);
    name.push_back('\0');
    if ((param.flags & object::kParamOut) != 0) {
      described.out_signature += ParamSignature(param);
      out_names += name;
    } else {
      described.in_signature += ParamSignature(param);
      described.arg_names += name;
    }
  }
  described.arg_names += out_names;
  return described;
}

// One member with an invoke stub makes the table callable; a table with no members counts as an
// event table.
bool IsEventTable(const object::DispatchTable& table) {
  for (const object::MemberInfo& member : table.members) {
    if (member.invoke != nullptr) return false;
  }
  return true;
}

}  // namespace

const BusMember* BusInterface::Find(std::string_view member) const {
  const auto found = by_name.find(std::string(member));
  return found == by_name.end() ? nullptr : &members[found->second];
}

void TypeRegistry::AddLibrary(std::span<const object::DispatchTable* const> tables,
                              std::span<const object::ProxyFactory> proxies) {
  for (const object::DispatchTable* table : tables) {
    // The first table for an IID wins, so adding a library twice changes nothing.
    if (by_iid_.count(table->iid) != 0) continue;
    auto described = std::make_unique<BusInterface>();
    described->table = table;
    described->name = kInterfacePrefix + text::Utf16ToUtf8(table->name);
    described->is_event = IsEventTable(*table);
    described->proxy = nullptr;
    for (const object::ProxyFactory& factory : proxies) {
      // Keeps a pointer into the caller's array, which must outlive the registry, as must the
      // tables.
      if (factory.table == table) described->proxy = &factory;
    }
    for (const object::MemberInfo& member : table->members) {
      // The size before push_back is the new member's index, so this line has to come first. An
      // index stays valid when the vector reallocates.
      described->by_name.emplace(MemberName(member), described->members.size());
      described->members.push_back(Describe(member));
    }
    // Both maps take the raw pointer before the move below empties the unique_ptr; the object
    // itself does not move.
    by_iid_.emplace(table->iid, described.get());
    by_name_.emplace(described->name, described.get());
    interfaces_.push_back(std::move(described));
  }
}

const BusInterface* TypeRegistry::ByIid(REFIID iid) const {
  const auto found = by_iid_.find(iid);
  return found == by_iid_.end() ? nullptr : found->second;
}

const BusInterface* TypeRegistry::ByName(std::string_view name) const {
  const auto found = by_name_.find(std::string(name));
  return found == by_name_.end() ? nullptr : found->second;
}

}  // namespace ctxmgr::bus
