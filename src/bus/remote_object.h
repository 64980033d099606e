// The proxy of one service object: the identity and count that all its interface proxies
// share (interface_proxy.h), the channel that carries their calls, and the references the
// client holds on the service for it.
//
// QueryInterface answers IUnknown with itself, IDispatch with the proxy of the first dual
// interface the object answers, and an interface of the type registry with that interface's
// proxy, when the object answers it. Which interfaces it answers is asked once
// (QXKVO.ClassFactory.Interfaces), at the first question that needs it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bus/bus_client.h"
#include "platform/object/interface_proxy.h"

namespace ctxmgr::bus {

class RemoteObject final : public IUnknown, public object::ProxyChannel {
 public:
  RemoteObject(std::shared_ptr<BusClient> client, std::string path)
      : client_(std::move(client)), path_(std::move(path)) {}

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override { return ++count_; }
  ULONG Release() override;

  HRESULT ProxyQueryInterface(REFIID iid, void** object) override {
    return QueryInterface(iid, object);
  }
  ULONG ProxyAddRef() override { return AddRef(); }
  ULONG ProxyRelease() override { return Release(); }
  HRESULT ProxyCall(const object::DispatchTable& table, std::size_t member,
                    VARIANT* arguments) override;

  // One more reference of the service's handed to this client for the object.
  void AddHold() { ++holds_; }

 private:
  ~RemoteObject() override = default;
  HRESULT LoadInterfaces();
  HRESULT ProxyOf(const BusInterface* type, void** object);

  std::shared_ptr<BusClient> client_;
  std::string path_;
  ULONG count_ = 0;
  std::uint32_t holds_ = 0;
  bool loaded_ = false;
  std::vector<const BusInterface*> interfaces_;
  std::vector<std::pair<const BusInterface*, std::unique_ptr<object::InterfaceProxy>>> proxies_;
};

}  // namespace ctxmgr::bus
