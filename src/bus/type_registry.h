// The interfaces the bridge serves and proxies, from the dispatch tables of one or more type
// libraries: each with its D-Bus name (QXKVO.<name>), the D-Bus name and signatures of every
// member, and its proxy factory. The bridge knows no class: this registry is all it knows of the
// system's types.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/object/dispatch_impl.h"
#include "platform/object/interface_proxy.h"

namespace ctxmgr::bus {

// The D-Bus type of one parameter: s, i, b, v, o, or (bs) for a nullable string.
std::string ParamSignature(const object::ParamInfo& param);

struct BusMember {
  const object::MemberInfo* info;
  std::string name;           // get_X / put_X / the method's name
  std::string in_signature;   // the in parameters
  std::string out_signature;  // "i" (the HRESULT), then the out parameters
  std::string arg_names;      // in names, then "hr" and the out names, each followed by a NUL
};

struct BusInterface {
  const object::DispatchTable* table;
  std::string name;  // QXKVO.<interface>
  // Dispatch-only (event) interfaces are served by sinks, as signals; the others as methods.
  bool is_event;
  std::vector<BusMember> members;  // in table order
  std::unordered_map<std::string, std::size_t> by_name;
  const object::ProxyFactory* proxy;  // null for an event interface

  const BusMember* Find(std::string_view member) const;
};

class TypeRegistry {
 public:
  // Adds the interfaces of one type library (its DispatchTables() and ProxyFactories()).
  void AddLibrary(std::span<const object::DispatchTable* const> tables,
                  std::span<const object::ProxyFactory> proxies);

  const BusInterface* ByIid(REFIID iid) const;
  const BusInterface* ByName(std::string_view name) const;
  std::span<const std::unique_ptr<BusInterface>> interfaces() const { return interfaces_; }

 private:
  std::vector<std::unique_ptr<BusInterface>> interfaces_;
  std::unordered_map<GUID, const BusInterface*, object::GuidHash> by_iid_;
  std::unordered_map<std::string, const BusInterface*> by_name_;
};

}  // namespace ctxmgr::bus
