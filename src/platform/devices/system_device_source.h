// The device source of the running machine: every device of sysfs through libudev (each with
// its parents, so that the tree reaches its top), classified and named as device_class.h and
// usb_ids.h describe, and the mount table of /proc/self/mountinfo. Needs no udev daemon: what a
// node's uevent and attributes say is enough.
#pragma once

#include <string>
#include <utility>

#include "platform/devices/device_table.h"

namespace ctxmgr::devices {

class SystemDeviceSource final : public DeviceSource {
 public:
  // `mountinfo_path` is where the kernel shows the mount table; tests may name another file.
  explicit SystemDeviceSource(std::string mountinfo_path = "/proc/self/mountinfo")
      : mountinfo_path_(std::move(mountinfo_path)) {}
  DeviceTable Read() const override;

 private:
  std::string mountinfo_path_;
};

// The one system source of the process.
const DeviceSource& SystemDevices();

}  // namespace ctxmgr::devices
