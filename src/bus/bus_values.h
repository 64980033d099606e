// Values across the bus: a VARIANT of a parameter's type to its D-Bus form and back.
//
//   BSTR          s; a nullable one (bs): (false, "") is absent (a null BSTR), (true, text) a
//                 string, empty or not
//   long, enums   i
//   VARIANT_BOOL  b
//   objects       o, the path of the object; "/" is no object (a null reference)
//   VARIANT       v holding s, i, b or o as above, or an empty byte array (ay) for an empty
//                 VARIANT; other integer types travel as i
//
// What turns an object into a path and a path into an object depends on the side (the service
// exports its objects; a client makes proxies of them), so both directions go through
// ObjectPaths. Reading counts the string bytes of a call against the bounds of bus_contract.h.
#pragma once

#include <systemd/sd-bus.h>

#include <cstddef>
#include <string>

#include "platform/object/dispatch_impl.h"

namespace ctxmgr::bus {

class ObjectPaths {
 public:
  // The path that stands for `object` (not null) in this call's reply or arguments.
  virtual HRESULT PathOf(IUnknown* object, std::string* path) = 0;
  // A counted reference to the object that `path` (not "/") names.
  virtual HRESULT ObjectAt(const char* path, IUnknown** object) = 0;

 protected:
  ~ObjectPaths() = default;
};

// The string bytes read so far in one call, and why a value was refused.
struct ReadBudget {
  std::size_t string_bytes = 0;
  std::string problem;  // "<parameter>: ..." when a read is refused
};

// Reads the next value of the message as `param` into `value` (VariantInit'ed, then owned by the
// caller). E_INVALIDARG with budget->problem set when the value is malformed or too large; the
// failure of ObjectPaths otherwise.
HRESULT ReadValue(sd_bus_message* message, const object::ParamInfo& param, ObjectPaths& paths,
                  ReadBudget* budget, VARIANT* value);

// Appends `value` (of param's type, or a reference to it) as `param`. A negative errno when the
// message cannot take it, an HRESULT failure of ObjectPaths or of a conversion as such.
HRESULT AppendValue(sd_bus_message* message, const object::ParamInfo& param, const VARIANT& value,
                    ObjectPaths& paths);

// HRESULT for a negative errno of sd-bus.
HRESULT HResultFromErrno(int error);

}  // namespace ctxmgr::bus
