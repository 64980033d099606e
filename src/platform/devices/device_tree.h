// The device tree of one device table: nodes found by instance ID, their parent, first child
// and next sibling, and their properties. It is the stand-in's device information set and
// configuration-manager tree: built once per request, read-only after.
//
// Children keep the order of the table, so that a search visits them as the source listed them.
// Parent links come from the table as they are. A table whose links run in a circle gives nodes
// whose ancestors repeat; the walks above bound their depth, so such a table gets an answer and
// is never followed forever.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/devices/device_table.h"

namespace ctxmgr::devices {

struct DeviceNode {
  std::size_t index;
  friend bool operator==(DeviceNode, DeviceNode) = default;
};

enum class DeviceProperty {
  kClassName,
  kClassGuid,
  kHardwareId,
  kCompatibleId,
  kPhysicalDeviceObjectName,
};

// The property buffers of the platform: a value and its NUL must fit.
inline constexpr std::size_t kPropertyBufferBytes = 256;
inline constexpr std::size_t kDriveLetterBufferBytes = 260;

class DeviceTree {
 public:
  explicit DeviceTree(std::vector<DeviceRecord> records);

  std::size_t size() const { return records_.size(); }

  // The node with `instance_id`, compared without regard to ASCII case; the first one listed
  // when two differ only in case.
  std::optional<DeviceNode> Locate(std::string_view instance_id) const;
  std::optional<DeviceNode> Parent(DeviceNode node) const;
  std::optional<DeviceNode> FirstChild(DeviceNode node) const;
  std::optional<DeviceNode> NextSibling(DeviceNode node) const;

  const std::string& InstanceId(DeviceNode node) const;
  // False when the property is empty or does not fit its buffer, as a failed read.
  bool ReadProperty(DeviceNode node, DeviceProperty property, std::string* value) const;
  // The value "CurrentDriveLetterAssignment" of the node's device key; false when there is none.
  bool ReadDriveLetterAssignment(DeviceNode node, std::string* value) const;

  // Every node whose class GUID text is `guid` (without regard to case), in table order.
  std::vector<DeviceNode> NodesOfClass(std::string_view guid) const;

  const DeviceRecord& Record(DeviceNode node) const { return records_[node.index]; }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  std::vector<DeviceRecord> records_;
  std::vector<std::size_t> parent_;
  std::vector<std::size_t> first_child_;
  std::vector<std::size_t> next_sibling_;
  std::unordered_map<std::string, std::size_t> by_folded_id_;
};

// ASCII case folding of 8-bit text, as the platform compares instance IDs and property texts.
std::string FoldAsciiCase(std::string_view text);
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace ctxmgr::devices
