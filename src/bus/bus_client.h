// The client side of the bridge: a connection to the service and proxies of its objects that
// implement the same C++ interfaces as the objects themselves (the interfaces generated from the
// type source), so a program that creates its first object here instead of with
// CoCreateInstance uses the service with the same code.
//
//   auto client = ...; BusClient::Connect("system", types, &client);
//   ComPtr<DIQXKVOCtxMgr> manager;
//   client->CreateInstance(u"QXKVO.CtxMgr", DIQXKVOCtxMgr::kIid, manager.put...);
//
// Every object the service hands out becomes one proxy per path (the same path gives the same
// proxy, so identity holds); a proxy's last Release gives the service back every reference the
// client was handed for it. An object of the client passed to the service (an event sink) is
// exported on the client's connection at /QXKVO/Client/<n> until the service lets go of it; its
// events arrive as signals, which the client delivers when it processes its connection
// (ProcessPending, WaitAndProcess, or while it waits for the answer to a call).
//
// A client is used from one thread. Calls wait for their answer up to kCallTimeoutMicroseconds;
// a lost service gives RPC_E_DISCONNECTED.
#pragma once

#include <systemd/sd-bus.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "bus/bus_handles.h"
#include "bus/type_registry.h"
#include "platform/object/com_ptr.h"

namespace ctxmgr::bus {

class RemoteObject;

class BusClient : public std::enable_shared_from_this<BusClient> {
 public:
  // `where` as OpenBus takes it; `service` is the name the calls go to.
  static HRESULT Connect(const char* where, std::shared_ptr<const TypeRegistry> types,
                         std::shared_ptr<BusClient>* client, const char* service = nullptr);
  BusClient(const BusClient&) = delete;
  BusClient& operator=(const BusClient&) = delete;
  ~BusClient();

  // A new object of the service's class (ProgID or braced CLSID text), asked for `iid`.
  HRESULT CreateInstance(std::u16string_view class_id, REFIID iid, void** object);

  // Connects `sink` (an object of this client's, answering IDispatch for `event_iid`) to the
  // connection point of `source` (a proxy of this client's) for the event interface `event_iid`.
  HRESULT Advise(IUnknown* source, REFIID event_iid, IUnknown* sink, DWORD* cookie);
  HRESULT Unadvise(IUnknown* source, REFIID event_iid, DWORD cookie);

  // Delivers what has arrived (events, releases) without waiting; the number of messages
  // processed, or a negative errno.
  int ProcessPending();
  // Waits up to `timeout` microseconds for a message, then delivers what has arrived.
  int WaitAndProcess(std::uint64_t timeout);

  sd_bus* bus() const { return bus_.get(); }
  std::size_t proxy_count() const { return remotes_.size(); }
  std::size_t exported_count() const { return locals_.size(); }

  // For the proxies.
  HRESULT Call(const std::string& path, const BusInterface& type, std::size_t member,
               VARIANT* arguments);
  // A call of one of the bridge's own interfaces at /QXKVO; a null `reply` asks for none.
  HRESULT RootCall(const char* interface, const char* member, const char* signature,
                   MessageHandle* reply, ...);
  void Forget(RemoteObject* remote, const std::string& path, std::uint32_t holds);
  const TypeRegistry& types() const { return *types_; }

  // Objects in arguments and replies (client_paths.cc).
  HRESULT ProxyFor(const char* path, IUnknown** object);
  HRESULT PathOf(IUnknown* object, std::string* path);

 private:
  BusClient() = default;
  HRESULT Send(sd_bus_message* call, MessageHandle* reply);
  static int OnMessage(sd_bus_message* message, void* userdata, sd_bus_error* error);
  int DeliverToLocal(sd_bus_message* message);

  struct LocalObject {
    ComPtr<IUnknown> object;
    std::uint32_t handed_out = 0;
  };

  BusHandle bus_;
  std::shared_ptr<const TypeRegistry> types_;
  std::string service_;
  std::string service_owner_;  // the unique name that answered; only it may send events
  SlotHandle filter_;
  std::unordered_map<std::string, RemoteObject*> remotes_;
  std::unordered_map<IUnknown*, std::string> remote_paths_;
  std::unordered_map<std::string, LocalObject> locals_;
  std::unordered_map<IUnknown*, std::string> local_paths_;
  std::uint64_t next_local_ = 1;
};

}  // namespace ctxmgr::bus
