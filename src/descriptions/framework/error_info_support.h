// The answer every data object of the system gives to the error-information query: failures of
// its own dispatch interface and of IQXKVOPropStorage leave error information, nothing else.
#pragma once

#include "platform/object/error_info.h"
#include "resources/ctxmgr_interfaces.h"

namespace ctxmgr {

template <class DispatchInterface>
class ErrorInfoSupport : public ISupportErrorInfo {
 public:
  HRESULT InterfaceSupportsErrorInfo(REFIID iid) override {
    return iid == DispatchInterface::kIid || iid == IQXKVOPropStorage::kIid ? S_OK : S_FALSE;
  }
};

}  // namespace ctxmgr
