// A device source that answers a fixed table: the fixture trees of the tests, and any caller
// that wants the discovery to run on a table of its own.
#pragma once

#include <utility>

#include "platform/devices/device_table.h"

namespace ctxmgr::devices {

class FixtureDeviceSource final : public DeviceSource {
 public:
  explicit FixtureDeviceSource(DeviceTable table) : table_(std::move(table)) {}
  DeviceTable Read() const override { return table_; }

 private:
  DeviceTable table_;
};

}  // namespace ctxmgr::devices
