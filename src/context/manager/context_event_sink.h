// A client's sink for the manager's events (_DIQXKVOCtxMgrEvents): each ContextAdded or
// ContextRemoved is handed to a callback with the context ID. For programs that listen in
// process: the tool's watch, tests. Connect gives the sink to a manager's connection point.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "platform/object/com_ptr.h"
#include "platform/object/connection_point.h"
#include "platform/object/interface_map.h"
#include "platform/object/object_root.h"
#include "resources/ctxmgr_interfaces.h"

namespace ctxmgr {

inline constexpr DISPID kContextAddedDispid = 1;
inline constexpr DISPID kContextRemovedDispid = 2;

class ContextEventSink : public object::ObjectRoot, public _DIQXKVOCtxMgrEvents {
 public:
  using Callback = std::function<void(DISPID event, const std::u16string& context_id)>;

  explicit ContextEventSink(Callback callback) : callback_(std::move(callback)) {}

  static std::span<const object::InterfaceEntry> InterfaceMap();

  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
  HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                        DISPID* dispids) override;
  // Only the two events with their one string argument; anything else DISP_E_MEMBERNOTFOUND.
  HRESULT Invoke(DISPID member, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                 VARIANT* result, EXCEPINFO* exception, UINT* argument_error) override;

 protected:
  virtual ~ContextEventSink() = default;

 private:
  Callback callback_;
};

// A new sink connected to `manager`'s events; `cookie` gets the connection's cookie.
HRESULT ConnectContextEvents(DIQXKVOCtxMgr* manager, ContextEventSink::Callback callback,
                             ComPtr<IConnectionPoint>* point, DWORD* cookie);

}  // namespace ctxmgr
