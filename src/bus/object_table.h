// The service's exported objects and who holds them.
//
// Each object handed to a client is exported once, at /QXKVO/Object/<n> (n never reused), with
// the interfaces of the type registry it answers. References are counted per client
// connection:
//
//   HandOut(client, object)   exported if new; the client's count on it +1, and one more entry
//                             for the client in its sd_bus_track (recursive mode), so the
//                             track's count is always the sum of the client's counts
//   Release(client, path, n)  the client's count on it −n, and n entries off the track
//   track empty               the client released everything or left the bus: whatever it
//                             still held is dropped, and the client's record goes
//   CallerOf(call)            the identity of the sender, asked of the bus daemon at its first
//                             call and kept with its record, so it goes with the connection
//   no client holds an object the object is unexported and its references released
//
// A client may hold at most kMaxObjectsPerClient objects; a path is usable only by a client that
// holds it, so one client never reaches another's objects.
#pragma once

#include <systemd/sd-bus.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "bus/bus_handles.h"
#include "bus/type_registry.h"
#include "platform/files/caller_identity.h"
#include "platform/object/com_ptr.h"

namespace ctxmgr::bus {

class ServiceBridge;

struct ExportedObject;

struct ExportedInterface {
  ExportedObject* object;
  const BusInterface* type;
  void* pointer;  // the object's interface pointer for `type`, counted
};

struct ExportedObject {
  ServiceBridge* bridge;
  std::uint64_t id;
  std::string path;
  ComPtr<IUnknown> identity;
  std::vector<ExportedInterface> interfaces;
  std::size_t holders = 0;  // clients with a count on it

  ~ExportedObject();
  const ExportedInterface* Find(const BusInterface* type) const;
};

class ObjectTable {
 public:
  ObjectTable(sd_bus* bus, const TypeRegistry& types, ServiceBridge* bridge)
      : bus_(bus), types_(types), bridge_(bridge) {}
  ObjectTable(const ObjectTable&) = delete;
  ObjectTable& operator=(const ObjectTable&) = delete;
  ~ObjectTable();

  // The path of `object` for `client`, counted once more for it. E_OUTOFMEMORY beyond the
  // client's bound.
  HRESULT HandOut(const char* client, IUnknown* object, std::string* path);
  // The object at `path` if `client` holds it, else null.
  ExportedObject* HeldBy(const char* client, const char* path) const;
  // E_INVALIDARG when the client holds the object fewer than `count` times (or not at all).
  HRESULT Release(const char* client, const char* path, std::uint32_t count);
  // Whose rights the call's files are opened with; null when the sender holds nothing here or the
  // bus cannot name it.
  const files::FileIdentity* CallerOf(sd_bus_message* call);

  std::size_t object_count() const { return objects_.size(); }
  std::size_t client_count() const { return clients_.size(); }

 private:
  struct Client {
    ObjectTable* table;
    std::string name;
    TrackHandle track;
    std::unordered_map<std::uint64_t, std::uint32_t> holds;
    std::optional<files::FileIdentity> identity;
  };

  static int OnTrackEmpty(sd_bus_track* track, void* userdata);
  HRESULT Export(IUnknown* identity, ExportedObject** exported);
  Client* ClientFor(const char* name);
  // Takes one client off the object; an object nobody holds moves to `released`.
  void Unhold(std::uint64_t id, std::vector<std::unique_ptr<ExportedObject>>* released);
  void DropClient(const std::string& name);

  sd_bus* bus_;
  const TypeRegistry& types_;
  ServiceBridge* bridge_;
  std::uint64_t next_id_ = 1;
  std::unordered_map<std::uint64_t, std::unique_ptr<ExportedObject>> objects_;
  std::unordered_map<IUnknown*, std::uint64_t> by_identity_;
  std::unordered_map<std::string, std::unique_ptr<Client>> clients_;
};

}  // namespace ctxmgr::bus
