// CQXKVODriveMapper: answers under which drive prefix the storage of a context is found. The
// caller sets ContextID and reads DrivePrefix; each read creates a fresh context manager through
// the object runtime (by the manager's class ID, so this class needs nothing of the manager but
// its interface), reads the context's "Storage" function data ("DeviceInstanceId", "UNCPath")
// and asks the drive discovery. The prefix is a drive (a mount point), else the stored UNC path,
// else empty.
//
// It stands outside the object framework: no base object, no name, no persistence. It answers
// DIQXKVODriveMapper, IDispatch, ISupportErrorInfo and IConnectionPointContainer, in that order;
// its event interface has no methods, so the container offers no connection point.
#pragma once

#include <span>
#include <string>

#include "platform/devices/device_table.h"
#include "platform/object/connection_point_impl.h"
#include "platform/object/dispatch_impl.h"
#include "platform/object/error_info.h"
#include "platform/object/interface_map.h"
#include "platform/object/object_root.h"
#include "resources/ctxmgr_dispatch.h"
#include "resources/ctxmgr_interfaces.h"

namespace ctxmgr {

class CQXKVODriveMapper : public object::ObjectRoot,
                          public ISupportErrorInfo,
                          public object::ConnectionPointContainerImpl,
                          public object::DispatchImpl<DIQXKVODriveMapper> {
 public:
  static std::span<const object::InterfaceEntry> InterfaceMap();

  [[nodiscard]] HRESULT FinalConstruct();

  // DIQXKVODriveMapper
  HRESULT get_ContextID(BSTR* pbstrContextID) override;
  HRESULT put_ContextID(BSTR bstrContextID) override;
  HRESULT get_DrivePrefix(BSTR* pbstrDrivePrefix) override;
  // The prefix is found, never set: always E_NOTIMPL.
  HRESULT put_DrivePrefix(BSTR bstrDrivePrefix) override;

  // ISupportErrorInfo: S_OK for DIQXKVODriveMapper only.
  HRESULT InterfaceSupportsErrorInfo(REFIID iid) override;

  // Where the discovery reads the devices: the machine's unless a caller (a test, a tool that
  // shows another table) names a source of its own, which must outlive the mapper.
  void SetDeviceSource(const devices::DeviceSource* source);

 protected:
  CQXKVODriveMapper();
  ~CQXKVODriveMapper() override = default;

 private:
  [[nodiscard]] HRESULT FindDrivePrefix(BSTR* output) const;

  std::u16string context_id_;
  const devices::DeviceSource* source_;
};

}  // namespace ctxmgr
