// The names and bounds of the bus contract (docs/bus.md): the service's well-known name, the
// paths, the interface names, the error names, and what one caller may send and hold.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/types.h"

namespace ctxmgr::bus {

inline constexpr char kServiceName[] = "QXKVO.CtxSvc";
inline constexpr char kRootPath[] = "/QXKVO";
// The service's objects are /QXKVO/Object/<n>; a client's own objects (event sinks) live on the
// client's connection under /QXKVO/Client/<n>.
inline constexpr char kObjectPathPrefix[] = "/QXKVO/Object";
inline constexpr char kClientPathPrefix[] = "/QXKVO/Client";
// The path of "no object", in both directions.
inline constexpr char kNullPath[] = "/";

// Every interface of a type library is served as QXKVO.<its name>.
inline constexpr char kInterfacePrefix[] = "QXKVO.";
inline constexpr char kClassFactoryInterface[] = "QXKVO.ClassFactory";
inline constexpr char kEventsInterface[] = "QXKVO.Events";
inline constexpr char kServiceInterface[] = "QXKVO.Service";
inline constexpr char kVersionMethod[] = "Version";
inline constexpr char kBroadcastInterface[] = "QXKVO.Broadcast";
inline constexpr char kBroadcastSignal[] = "Message";
inline constexpr char kClientObjectInterface[] = "QXKVO.ClientObject";
inline constexpr char kReleasedSignal[] = "Released";

// A call that the object answered with a failing HRESULT: the error's body is
// (s message, i hresult, s interface, s source, s description).
inline constexpr char kHResultError[] = "QXKVO.Error.HResult";
// A call the service refused before reaching an object (a limit, a path the caller does not
// hold): the same body, with the refusing HRESULT.
inline constexpr char kUnknownObjectError[] = "org.freedesktop.DBus.Error.UnknownObject";

// Bounds on what one caller may send and hold.
inline constexpr std::size_t kMaxStringBytes = 1u << 20;    // one string argument, UTF-8 bytes
inline constexpr std::size_t kMaxCallBytes = 4u << 20;      // all string arguments of one call
inline constexpr std::size_t kMaxObjectsPerClient = 10000;  // service objects held at once

// How long a client waits for the service's answer.
inline constexpr std::uint64_t kCallTimeoutMicroseconds = 25'000'000;

// The platform's code for a call whose server went away.
inline constexpr HRESULT RPC_E_DISCONNECTED = static_cast<HRESULT>(0x80010108u);

}  // namespace ctxmgr::bus
