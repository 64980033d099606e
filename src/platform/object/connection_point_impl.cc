/*
 * Keeps the sinks connected to an object's events, calls them when an event fires, and lists
 * points and connections. Sinks sit in slots that are emptied but not erased on disconnect, so a
 * cookie (slot index plus 1) stays valid while others come and go. Advise fills a slot, Unadvise
 * empties it, and FireDispatchEvent walks the slots. Sinks can call back into the point during a
 * call or a release, so those steps first put the list in order and hold what they use.
 * Enumerators work on snapshots.
 */
#include "platform/object/connection_point_impl.h"

#include <utility>

#include "platform/object/guard_memory.h"
#include "platform/object/internal/item_enumerator.h"
#include "platform/object/variant.h"

namespace ctxmgr::object {
namespace {

// One entry of an enumerator's snapshot; it owns a reference, so the sink outlives a disconnect
// for as long as the enumerator keeps the entry.
struct Connection {
  ComPtr<IUnknown> sink;
  DWORD cookie;
};

struct ConnectionTraits {
  using Item = CONNECTDATA;
  using Stored = Connection;
  // The sink is not null here because EnumConnections leaves empty slots out of the snapshot.
  static HRESULT Copy(const Connection& from, CONNECTDATA* to) {
    to->pUnk = from.sink.Get();
    to->pUnk->AddRef();
    to->dwCookie = from.cookie;
    return S_OK;
  }
  static void Clear(CONNECTDATA* item) {
    item->pUnk->Release();
    item->pUnk = nullptr;
  }
};

struct PointTraits {
  using Item = IConnectionPoint*;
  using Stored = IConnectionPoint*;  // points live as long as the container the enumerator holds
  static HRESULT Copy(IConnectionPoint* from, IConnectionPoint** to) {
    *to = from;
    from->AddRef();
    return S_OK;
  }
  static void Clear(IConnectionPoint** item) {
    (*item)->Release();
    *item = nullptr;
  }
};

using ConnectionEnumerator =
    ItemEnumerator<IEnumConnections, ConnectionTraits, std::vector<Connection>>;
using PointEnumerator =
    ItemEnumerator<IEnumConnectionPoints, PointTraits, std::vector<IConnectionPoint*>>;

}  // namespace

// A point answers for itself only and refuses the container's interfaces; clients reach those
// through GetConnectionPointContainer. The AddRef here counts the container.
HRESULT ConnectionPoint::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IUnknown::kIid || iid == IConnectionPoint::kIid) {
    *object = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) {
  if (iid == nullptr) return E_POINTER;
  *iid = iid_;
  return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
  if (container == nullptr) return E_POINTER;
  *container = container_;
  container_->AddRef();
  return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (cookie == nullptr) return E_POINTER;
  *cookie = 0;
  if (sink == nullptr) return E_POINTER;
  ComPtr<IUnknown> connected;
  // Asked before a slot is looked for, because the sink's code runs here and could change the
  // list. What gets stored is the pointer the sink gave for iid_, not the one passed in.
  if (FAILED(sink->QueryInterface(iid_, reinterpret_cast<void**>(connected.GetAddressOf())))) {
    return CONNECT_E_CANNOTCONNECT;
  }
  return GuardMemory([&] {
    // With slots {A, empty, C} the search stops at index 1 and the cookie is 2; with no gap it
    // ends at size() and a slot is added.
    std::size_t slot = 0;
    while (slot < slots_.size() && slots_[slot]) ++slot;
    if (slot == slots_.size()) {
      // Tested only when no slot is free, so a full list still accepts a sink after one
      // disconnects.
      if (slots_.size() >= kMaxConnections) return CONNECT_E_ADVISELIMIT;
      slots_.emplace_back();
    }
    slots_[slot] = std::move(connected);
    *cookie = static_cast<DWORD>(slot + 1);
    return S_OK;
  });
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie) {
  // Zero is ruled out first, as cookie - 1 would wrap around to a huge index.
  if (cookie == 0 || cookie > slots_.size() || !slots_[cookie - 1]) return CONNECT_E_NOCONNECTION;
  // Emptied before the release, which may call back into this point.
  ComPtr<IUnknown> dropped = std::move(slots_[cookie - 1]);
  return S_OK;
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** connections) {
  if (connections == nullptr) return E_POINTER;
  *connections = nullptr;
  return GuardMemory([&] {
    std::vector<Connection> snapshot;
    for (std::size_t slot = 0; slot < slots_.size(); ++slot) {
      // Cookies come from the slot, not from the place in the snapshot: if slot index 1 is empty,
      // the cookies listed are 1 and 3.
      if (slots_[slot]) snapshot.push_back({slots_[slot], static_cast<DWORD>(slot + 1)});
    }
    return ConnectionEnumerator::Create(container_, std::move(snapshot), connections);
  });
}

void ConnectionPoint::FireDispatchEvent(DISPID dispid, const VARIANT* arguments, UINT count) {
  // A sink may drop the last reference to the container: keep it until the walk is over.
  ComPtr<IConnectionPointContainer> keep_alive(container_);
  // Sinks may connect or disconnect while being called: the slot list is read afresh each step.
  for (std::size_t slot = 0; slot < slots_.size(); ++slot) {
    ComPtr<IUnknown> sink = slots_[slot];
    if (!sink) continue;
    ComPtr<IDispatch> dispatch;
    if (FAILED(sink.As(&dispatch))) continue;
    // DISPPARAMS wants the last argument first: with count 3, arguments[0] goes to reversed[2] and
    // arguments[2] to reversed[0].
    std::vector<VARIANT> reversed(count);
    UINT copied = 0;
    for (; copied < count; ++copied) {
      VARIANT& to = reversed[count - 1 - copied];
      VariantInit(&to);
      if (FAILED(VariantCopy(&to, &arguments[copied]))) break;
    }
    // If a copy failed, this sink is skipped and the walk goes on with the next one.
    if (copied == count) {
      DISPPARAMS params = {reversed.data(), nullptr, count, 0};
      UniqueVariant result;
      dispatch->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params,
                       result.put(), nullptr, nullptr);
    }
    // Clears just the copies that succeeded, from the back: with count 3 and a failure on the
    // second argument, only reversed[2].
    for (UINT i = 0; i < copied; ++i) VariantClear(&reversed[count - 1 - i]);
  }
}

void ConnectionPoint::DisconnectAll() {
  // The sinks are released when dropped goes out of scope, after slots_ is already empty, so a
  // sink that calls back finds no connections.
  std::vector<ComPtr<IUnknown>> dropped = std::move(slots_);
  slots_.clear();
}

HRESULT ConnectionPointContainerImpl::EnumConnectionPoints(IEnumConnectionPoints** points) {
  if (points == nullptr) return E_POINTER;
  *points = nullptr;
  return GuardMemory([&] {
    std::vector<IConnectionPoint*> snapshot(points_.begin(), points_.end());
    // The snapshot holds plain pointers, so the container is passed along for the enumerator to
    // keep alive.
    return PointEnumerator::Create(static_cast<IConnectionPointContainer*>(this),
                                   std::move(snapshot), points);
  });
}

HRESULT ConnectionPointContainerImpl::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
  if (point == nullptr) return E_POINTER;
  *point = nullptr;
  for (ConnectionPoint* candidate : points_) {
    if (candidate->iid() == iid) {
      *point = candidate;
      candidate->AddRef();
      return S_OK;
    }
  }
  return CONNECT_E_NOCONNECTION;
}

}  // namespace ctxmgr::object
