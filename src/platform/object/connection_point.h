// Connection points: how an object with events (a connection-point container) lets clients
// connect their sinks, one connection point per outgoing interface, and the enumerators of its
// points and of a point's connections.
#pragma once

#include "platform/base/hresult.h"
#include "platform/base/types.h"
#include "platform/object/guid.h"
#include "platform/object/unknown.h"

namespace ctxmgr {

struct IConnectionPoint;
// Declared ahead because IConnectionPoint names the container, while the container's own methods
// name the point.
struct IConnectionPointContainer;

// NOLINTBEGIN(readability-identifier-naming): the platform's field names
struct CONNECTDATA {
  // An item filled in by Next carries its own reference, which the caller must release.
  IUnknown* pUnk;
  // The number Advise gave for this sink, and the one Unadvise takes to drop it.
  DWORD dwCookie;
};
// NOLINTEND(readability-identifier-naming)

struct IEnumConnections : IUnknown {
  static constexpr GUID kIid = {
      0xB196B287, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
  // May deliver fewer than count items and then answers S_FALSE; only the first *fetched entries
  // are filled in.
  virtual HRESULT Next(ULONG count, CONNECTDATA* items, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumConnections** clone) = 0;
};

struct IConnectionPoint : IUnknown {
  static constexpr GUID kIid = {
      0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
  virtual HRESULT GetConnectionInterface(IID* iid) = 0;
  virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
  // The cookie is what the client must keep, since Unadvise identifies a connection by it and not
  // by the sink pointer.
  virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
  virtual HRESULT Unadvise(DWORD cookie) = 0;
  virtual HRESULT EnumConnections(IEnumConnections** connections) = 0;
};

struct IEnumConnectionPoints : IUnknown {
  static constexpr GUID kIid = {
      0xB196B285, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
  // Each point delivered is counted for the caller, who releases it after use.
  virtual HRESULT Next(ULONG count, IConnectionPoint** items, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumConnectionPoints** clone) = 0;
};

struct IConnectionPointContainer : IUnknown {
  static constexpr GUID kIid = {
      0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
  virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) = 0;
  // The point handed out is counted for the caller; iid is the outgoing interface, not one the
  // container itself answers.
  virtual HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) = 0;
};

inline constexpr IID IID_IConnectionPoint = IConnectionPoint::kIid;
inline constexpr IID IID_IConnectionPointContainer = IConnectionPointContainer::kIid;
inline constexpr IID IID_IEnumConnections = IEnumConnections::kIid;
inline constexpr IID IID_IEnumConnectionPoints = IEnumConnectionPoints::kIid;

}  // namespace ctxmgr
