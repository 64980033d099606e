// The connection points an object with events holds, and the container side that finds them.
//
// A ConnectionPoint lives inside its container object (a member) and counts on it: a client
// that holds the point keeps the whole object alive. It keeps sinks in a list of slots; Advise
// takes the first free slot (one a disconnected sink left) or a new one at the end, and the
// cookie is the slot's number counting from 1. A point takes at most kMaxConnections sinks
// (CONNECT_E_ADVISELIMIT beyond), so that no caller can grow the list without bound.
//
// A class with events derives from ConnectionPointContainerImpl, owns one ConnectionPoint per
// outgoing interface, and names them with SetConnectionPoints in its constructor.
#pragma once

#include <initializer_list>
#include <vector>

#include "platform/object/com_ptr.h"
#include "platform/object/connection_point.h"
#include "platform/object/dispatch.h"

namespace ctxmgr::object {

inline constexpr std::size_t kMaxConnections = 1024;

class ConnectionPoint final : public IConnectionPoint {
 public:
  // `container` is the object that owns this point; it is counted whenever the point is.
  ConnectionPoint(IConnectionPointContainer* container, REFIID iid)
      : container_(container), iid_(iid) {}
  ConnectionPoint(const ConnectionPoint&) = delete;
  ConnectionPoint& operator=(const ConnectionPoint&) = delete;
  ~ConnectionPoint() override = default;

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override { return container_->AddRef(); }
  ULONG Release() override { return container_->Release(); }

  HRESULT GetConnectionInterface(IID* iid) override;
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
  // The sink must answer the point's interface (CONNECT_E_CANNOTCONNECT otherwise).
  HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
  // CONNECT_E_NOCONNECTION for a cookie that names no connected sink.
  HRESULT Unadvise(DWORD cookie) override;
  HRESULT EnumConnections(IEnumConnections** connections) override;

  // Calls Invoke(dispid, method) on each connected sink that answers IDispatch, in slot order,
  // with `arguments` in their natural order (the first argument first) and no named arguments.
  // Results are ignored: a failing sink does not stop the others. Each sink gets its own copy of
  // the arguments, and a sink that disconnects during the call is kept alive until it returns.
  void FireDispatchEvent(DISPID dispid, const VARIANT* arguments, UINT count);

  REFIID iid() const { return iid_; }
  // Drops every sink (e.g. when the container is finally released).
  void DisconnectAll();

 private:
  IConnectionPointContainer* container_;
  IID iid_;
  std::vector<ComPtr<IUnknown>> slots_;
};

class ConnectionPointContainerImpl : public IConnectionPointContainer {
 public:
  // Enumerates the points in the order they were named; CONNECT_E_NOCONNECTION and a null
  // point for an interface without one.
  HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override;
  HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

 protected:
  void SetConnectionPoints(std::initializer_list<ConnectionPoint*> points) { points_ = points; }

 private:
  std::vector<ConnectionPoint*> points_;
};

}  // namespace ctxmgr::object
