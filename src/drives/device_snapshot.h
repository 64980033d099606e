// What one request of the drive discovery sees of the machine: the device tree, the drives and
// the version, all read from one device table at the start of the request and dropped at its
// end, so that nothing survives a call and a request sees one consistent moment.
#pragma once

#include "platform/devices/device_table.h"
#include "platform/devices/device_tree.h"
#include "platform/devices/drive_table.h"

namespace ctxmgr::drives {

struct DeviceSnapshot {
  explicit DeviceSnapshot(const devices::DeviceTable& table)
      : devices_readable(table.devices_error == 0),
        tree(table.devices),
        drives(table),
        version(table.version) {}

  bool devices_readable;
  devices::DeviceTree tree;
  devices::DriveTable drives;
  devices::PlatformVersion version;
};

}  // namespace ctxmgr::drives
