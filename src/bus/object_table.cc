/*
 * Records which bus client holds which service object, in three maps that have to agree: objects
 * by number, numbers by identity pointer, and client records by bus name. HandOut finds or makes
 * the client record, exports an object not yet known and counts the reference. Release, DropClient
 * and the undo in HandOut go through Unhold, which unlinks an object without holders and passes it
 * out, so that its references are released only after the maps are consistent again.
 */
#include "bus/object_table.h"

#include <cassert>
#include <cstring>

#include "bus/bus_contract.h"
#include "bus/caller_credentials.h"

namespace ctxmgr::bus {

// Gives back the reference QueryInterface added for each pointer in Export. The identity member
// goes after this body, so the object stays referenced during the loop.
ExportedObject::~ExportedObject() {
  for (const ExportedInterface& exported : interfaces) {
    static_cast<IUnknown*>(exported.pointer)->Release();
  }
}

const ExportedInterface* ExportedObject::Find(const BusInterface* type) const {
  for (const ExportedInterface& exported : interfaces) {
    if (exported.type == type) return &exported;
  }
  return nullptr;
}

ObjectTable::~ObjectTable() {
  // Objects first: their release may still reach the bus through the clients' tracks.
  std::unordered_map<std::uint64_t, std::unique_ptr<ExportedObject>> objects = std::move(objects_);
  objects.clear();
  clients_.clear();
}

HRESULT ObjectTable::Export(IUnknown* identity, ExportedObject** exported) {
  auto object = std::make_unique<ExportedObject>();
  object->bridge = bridge_;
  object->id = next_id_++;
  object->path = std::string(kObjectPathPrefix) + "/" + std::to_string(object->id);
  object->identity = identity;
  for (const std::unique_ptr<BusInterface>& type : types_.interfaces()) {
    if (type->is_event) continue;
    void* pointer = nullptr;
    if (SUCCEEDED(identity->QueryInterface(type->table->iid, &pointer)) && pointer != nullptr) {
      object->interfaces.push_back({object.get(), type.get(), pointer});
    }
  }
  *exported = object.get();
  // The key is a bare pointer; the exported object's identity reference keeps that address from
  // being freed and reused while the entry exists.
  by_identity_.emplace(identity, object->id);
  objects_.emplace(object->id, std::move(object));
  return S_OK;
}

ObjectTable::Client* ObjectTable::ClientFor(const char* name) {
  const auto found = clients_.find(name);
  if (found != clients_.end()) return found->second.get();
  auto client = std::make_unique<Client>();
  client->table = this;
  client->name = name;
  sd_bus_track* track = nullptr;
  // The record's address is the handler's userdata; it lives on the heap, so growth of clients_
  // does not move it.
  if (sd_bus_track_new(bus_, &track, &ObjectTable::OnTrackEmpty, client.get()) < 0) return nullptr;
  client->track.reset(track);
  // Has to come before the first name is added: sd-bus refuses to change the mode of a track that
  // has names.
  if (sd_bus_track_set_recursive(track, 1) < 0) return nullptr;
  Client* result = client.get();
  clients_.emplace(client->name, std::move(client));
  return result;
}

HRESULT ObjectTable::HandOut(const char* client_name, IUnknown* object, std::string* path) {
  ComPtr<IUnknown> identity;
  if (FAILED(object->QueryInterface(IID_IUnknown,
                                    reinterpret_cast<void**>(identity.GetAddressOf())))) {
    return E_NOINTERFACE;
  }
  Client* client = ClientFor(client_name);
  if (client == nullptr) return E_OUTOFMEMORY;
  const auto known = by_identity_.find(identity.Get());
  const bool held_before = known != by_identity_.end() && client->holds.count(known->second) != 0;
  // The bound is on distinct objects, so a client at its limit can still get another reference to
  // one it holds. Checking before Export keeps a refused object from being exported.
  if (!held_before && client->holds.size() >= kMaxObjectsPerClient) return E_OUTOFMEMORY;
  ExportedObject* exported = nullptr;
  if (known != by_identity_.end()) {
    exported = objects_.at(known->second).get();
  } else {
    const HRESULT hr = Export(identity.Get(), &exported);
    if (FAILED(hr)) return hr;
  }
  std::uint32_t& held = client->holds[exported->id];
  // Counts clients, not references: one client handed the object twice and another once make 2
  // holders, with counts of 2 and 1.
  if (held == 0) ++exported->holders;
  if (sd_bus_track_add_name(client->track.get(), client->name.c_str()) < 0) {
    // Only a first hold needs undoing, as an older count has not been raised yet. The erase ends
    // the life of `held`.
    if (held == 0) {
      std::vector<std::unique_ptr<ExportedObject>> released;
      client->holds.erase(exported->id);
      Unhold(exported->id, &released);
    }
    return E_OUTOFMEMORY;
  }
  ++held;
  *path = exported->path;
  return S_OK;
}

ExportedObject* ObjectTable::HeldBy(const char* client_name, const char* path) const {
  const std::size_t prefix = std::strlen(kObjectPathPrefix);
  if (std::strncmp(path, kObjectPathPrefix, prefix) != 0 || path[prefix] != '/') return nullptr;
  char* end = nullptr;
  const unsigned long long id = std::strtoull(path + prefix + 1, &end, 10);
  // Digits have to follow the slash and reach the end: the prefix with /12 is number 12, while
  // /12x or a bare / is refused.
  if (end == path + prefix + 1 || *end != '\0') return nullptr;
  const auto client = clients_.find(client_name);
  if (client == clients_.end() || client->second->holds.count(id) == 0) return nullptr;
  const auto found = objects_.find(id);
  return found == objects_.end() ? nullptr : found->second.get();
}

void ObjectTable::Unhold(std::uint64_t id, std::vector<std::unique_ptr<ExportedObject>>* released) {
  const auto found = objects_.find(id);
  assert(found != objects_.end() && found->second->holders > 0);
  if (--found->second->holders != 0) return;
  // Has to come before the move below, which leaves found->second null.
  by_identity_.erase(found->second->identity.Get());
  released->push_back(std::move(found->second));
  objects_.erase(found);
}

HRESULT ObjectTable::Release(const char* client_name, const char* path, std::uint32_t count) {
  ExportedObject* object = HeldBy(client_name, path);
  if (object == nullptr || count == 0) return E_INVALIDARG;
  Client& client = *clients_.at(client_name);
  std::uint32_t& held = client.holds.at(object->id);
  // Nothing is taken when the count is too large: asking for 3 off a count of 2 fails and leaves
  // 2.
  if (count > held) return E_INVALIDARG;
  held -= count;
  std::vector<std::unique_ptr<ExportedObject>> released;
  if (held == 0) {
    client.holds.erase(object->id);
    Unhold(object->id, &released);
  }
  // The track may call OnTrackEmpty from the loop later; the counts above are already right.
  for (std::uint32_t i = 0; i < count; ++i) {
    sd_bus_track_remove_name(client.track.get(), client.name.c_str());
  }
  released.clear();
  return S_OK;
}

const files::FileIdentity* ObjectTable::CallerOf(sd_bus_message* call) {
  const char* sender = sd_bus_message_get_sender(call);
  if (sender == nullptr) return nullptr;
  const auto found = clients_.find(sender);
  if (found == clients_.end()) return nullptr;
  Client& client = *found->second;
  // While no identity is stored each call asks again, so a failed attempt is not remembered.
  if (!client.identity) client.identity = AskCallerIdentity(call);
  return client.identity ? &*client.identity : nullptr;
}

int ObjectTable::OnTrackEmpty(sd_bus_track* track, void* userdata) {
  auto* client = static_cast<Client*>(userdata);
  // The handler runs from the loop some time after the track emptied; a HandOut in between may
  // have added the name again, and then the client stays.
  if (client != nullptr && sd_bus_track_count(track) == 0) client->table->DropClient(client->name);
  return 0;
}

void ObjectTable::DropClient(const std::string& name) {
  const auto found = clients_.find(name);
  if (found == clients_.end()) return;
  // The record is kept alive here because its holds and track are still needed. `name` may be the
  // record's own string, so it must not be read after the reset below.
  std::unique_ptr<Client> client = std::move(found->second);
  clients_.erase(found);
  std::vector<std::unique_ptr<ExportedObject>> released;
  // One Unhold for each object whatever its count, since holders counts clients.
  for (const auto& [id, count] : client->holds) Unhold(id, &released);
  // sd-bus holds its own reference on a track while it calls the track's handler, so the
  // client's may go here.
  sd_bus_track_set_userdata(client->track.get(), nullptr);
  client.reset();
  released.clear();
}

}  // namespace ctxmgr::bus
