/*
 * Reads the mount table and the device list of the running machine into one DeviceTable. The mount
 * table comes first, because the device numbers found in it help decide whether a block device is
 * classed as holding a filesystem. ReadDevices then scans through libudev and walks from each
 * device up its parents, and RecordOf turns each node into a record, with USB IDs where the class
 * calls for them. The two halves fail separately: an unreadable mount table is noted in the result
 * and the devices are still read.
 */
#include "platform/devices/system_device_source.h"

#include <libudev.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <memory>
#include <set>
#include <unordered_set>
#include <utility>

#include "platform/devices/device_class.h"
#include "platform/devices/mount_info.h"
#include "platform/devices/usb_ids.h"
#include "platform/files/whole_file.h"

namespace ctxmgr::devices {
namespace {

// One deleter serves the three handle types by overload; each handle drops its own reference when
// it goes out of scope.
struct UdevDeleter {
  void operator()(udev* handle) const { udev_unref(handle); }
  void operator()(udev_enumerate* handle) const { udev_enumerate_unref(handle); }
  void operator()(udev_device* handle) const { udev_device_unref(handle); }
};
using UniqueUdev = std::unique_ptr<udev, UdevDeleter>;
using UniqueEnumerate = std::unique_ptr<udev_enumerate, UdevDeleter>;
using UniqueDevice = std::unique_ptr<udev_device, UdevDeleter>;

using DeviceNumber = std::pair<std::uint32_t, std::uint32_t>;

// libudev returns null for a missing value, and a string_view must not be built from null.
std::string_view Text(const char* text) { return text == nullptr ? std::string_view() : text; }

bool IsUsbDevice(udev_device* device) {
  return device != nullptr && Text(udev_device_get_subsystem(device)) == "usb" &&
         Text(udev_device_get_devtype(device)) == "usb_device";
}

void AddUsbIds(udev_device* device, std::string_view devtype, DeviceRecord* record) {
  UsbDescriptorText text;
  text.is_interface = devtype == "usb_interface";
  // A root hub is a USB device whose parent is not one, since its parent is the host controller.
  // Any other device hangs below a hub, which is itself a usb_device.
  text.is_root_hub = !text.is_interface && !IsUsbDevice(udev_device_get_parent(device));
  // These views point into strings owned by the udev device. They are used up by BuildUsbIds,
  // which returns strings of its own, while the device is still alive.
  text.product = Text(udev_device_get_property_value(device, "PRODUCT"));
  text.device_type = Text(udev_device_get_property_value(device, "TYPE"));
  text.interface_type = Text(udev_device_get_property_value(device, "INTERFACE"));
  if (text.is_interface)
    text.interface_number = Text(udev_device_get_sysattr_value(device, "bInterfaceNumber"));
  if (text.is_root_hub) text.version = Text(udev_device_get_sysattr_value(device, "version"));
  UsbIds ids = BuildUsbIds(text);
  record->hardware_id = std::move(ids.hardware_id);
  record->compatible_id = std::move(ids.compatible_id);
}

DeviceRecord RecordOf(udev_device* device, const std::set<DeviceNumber>& mounted) {
  DeviceRecord record;
  record.instance_id = Text(udev_device_get_devpath(device));
  // The parent is borrowed from the child, so it must not be released here.
  if (udev_device* parent = udev_device_get_parent(device))
    record.parent_id = Text(udev_device_get_devpath(parent));
  const std::string_view subsystem = Text(udev_device_get_subsystem(device));
  const std::string_view devtype = Text(udev_device_get_devtype(device));
  record.device_object_name = Text(udev_device_get_devnode(device));
  bool holds_filesystem = false;
  if (subsystem == "block") {
    // Character devices share the numbers; only block devices are what a mount names.
    const dev_t number = udev_device_get_devnum(device);
    // major and minor are function-like macros, which expand just before a parenthesis; the fields
    // of the same name are left alone.
    record.major = major(number);
    record.minor = minor(number);
    // Either sign is enough: the property may be missing when no udev rules have run, and a
    // mounted device must count even then.
    holds_filesystem =
        Text(udev_device_get_property_value(device, "ID_FS_USAGE")) == "filesystem" ||
        mounted.count(DeviceNumber{record.major, record.minor}) != 0;
  }
  DeviceClass device_class = ClassifyDevice(subsystem, devtype, holds_filesystem);
  record.class_name = std::move(device_class.name);
  record.class_guid = std::move(device_class.guid);
  // Tests the record's name because device_class.name has been moved from.
  if (record.class_name == "USB") AddUsbIds(device, devtype, &record);
  return record;
}

int ReadDevices(const std::set<DeviceNumber>& mounted, std::vector<DeviceRecord>* records) {
  UniqueUdev context(udev_new());
  // Falls back to ENOMEM so that a failure can't return 0, which callers read as success.
  if (!context) return errno != 0 ? errno : ENOMEM;
  UniqueEnumerate enumerate(udev_enumerate_new(context.get()));
  if (!enumerate) return errno != 0 ? errno : ENOMEM;
  // libudev reports errors as negative errno values; the table holds positive ones.
  if (const int error = udev_enumerate_scan_devices(enumerate.get()); error < 0) return -error;
  std::unordered_set<std::string> seen;
  udev_list_entry* entry = nullptr;
  udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get())) {
    UniqueDevice device(
        udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)));
    // A device removed since the scan is simply not there any more.
    if (!device) continue;
    // Parents that belong to no subsystem are not enumerated; add them so the tree has its top.
    for (udev_device* node = device.get(); node != nullptr; node = udev_device_get_parent(node)) {
      const std::string_view path = Text(udev_device_get_devpath(node));
      // Stopping at a known node is enough, because the walk that added it went on to its parents.
      // If a/b/c added c, b and a, then a/b/d adds d and stops at b.
      if (path.empty() || !seen.emplace(path).second) break;
      records->push_back(RecordOf(node, mounted));
    }
  }
  return 0;
}

}  // namespace

DeviceTable SystemDeviceSource::Read() const {
  DeviceTable table;
  Result<std::string> mounts = files::ReadWholeFile(mountinfo_path_);
  if (mounts.ok()) {
    table.mountinfo = std::move(mounts).value();
  } else {
    table.mounts_read = mounts.failure();
  }
  // Stays empty when the mount table could not be read; classification then rests on the udev
  // property.
  std::set<DeviceNumber> mounted;
  for (const MountEntry& mount : ParseMountInfo(table.mountinfo))
    mounted.emplace(mount.major, mount.minor);
  table.devices_error = ReadDevices(mounted, &table.devices);
  if (table.devices_error != 0) table.devices.clear();
  return table;
}

const DeviceSource& SystemDevices() {
  // Built on the first call, and the language makes that initialization happen once even with
  // several threads.
  static const SystemDeviceSource source;
  return source;
}

}  // namespace ctxmgr::devices
