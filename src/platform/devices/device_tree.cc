/*
 * Turns a flat list of device records into a tree held as index arrays that run parallel to the
 * records: entry i of each array belongs to record i. A map from case-folded instance ID to index
 * resolves the parent texts while building and serves lookups by ID later. A DeviceNode is just
 * such an index, so it has meaning only for the tree that returned it.
 */
#include "platform/devices/device_tree.h"

namespace ctxmgr::devices {
namespace {

std::optional<DeviceNode> NodeAt(std::size_t index, std::size_t none) {
  if (index == none) return std::nullopt;
  return DeviceNode{index};
}

// The extra byte is the terminating NUL: with a 256-byte buffer, 255 characters fit and 256 do
// not.
bool FitsBuffer(const std::string& value, std::size_t buffer_bytes) {
  return !value.empty() && value.size() + 1 <= buffer_bytes;
}

}  // namespace

std::string FoldAsciiCase(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) {
    // Only A to Z change, so the result does not depend on the locale and the length stays the
    // same.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  // Folding keeps the length, so texts of different sizes are told apart without making the two
  // copies.
  return a.size() == b.size() && FoldAsciiCase(a) == FoldAsciiCase(b);
}

// The arrays are sized from records_, not from the moved-from parameter; this relies on records_
// being declared first.
DeviceTree::DeviceTree(std::vector<DeviceRecord> records)
    : records_(std::move(records)),
      parent_(records_.size(), kNone),
      first_child_(records_.size(), kNone),
      next_sibling_(records_.size(), kNone) {
  // The map is completed before any linking because a child may be listed ahead of its parent.
  // try_emplace keeps the first index when IDs fold to the same text.
  for (std::size_t i = 0; i < records_.size(); ++i)
    by_folded_id_.try_emplace(FoldAsciiCase(records_[i].instance_id), i);
  // Children are linked in table order: remember the last child of each parent while linking.
  std::vector<std::size_t> last_child(records_.size(), kNone);
  for (std::size_t i = 0; i < records_.size(); ++i) {
    // A record with an empty ID sits in the map under the empty key; without this check it would
    // become the parent of every top node.
    if (records_[i].parent_id.empty()) continue;
    const auto parent = by_folded_id_.find(FoldAsciiCase(records_[i].parent_id));
    // A parent that is not in the table leaves the node without one, like a top node.
    if (parent == by_folded_id_.end()) continue;
    const std::size_t p = parent->second;
    parent_[i] = p;
    // If records 0 and 2 name record 1 as parent, first_child_[1] becomes 0, then next_sibling_[0]
    // becomes 2.
    if (last_child[p] == kNone) {
      first_child_[p] = i;
    } else {
      next_sibling_[last_child[p]] = i;
    }
    last_child[p] = i;
  }
}

std::optional<DeviceNode> DeviceTree::Locate(std::string_view instance_id) const {
  // Needed because the map can contain the empty key.
  if (instance_id.empty()) return std::nullopt;
  const auto found = by_folded_id_.find(FoldAsciiCase(instance_id));
  if (found == by_folded_id_.end()) return std::nullopt;
  return DeviceNode{found->second};
}

std::optional<DeviceNode> DeviceTree::Parent(DeviceNode node) const {
  return NodeAt(parent_[node.index], kNone);
}

std::optional<DeviceNode> DeviceTree::FirstChild(DeviceNode node) const {
  return NodeAt(first_child_[node.index], kNone);
}

std::optional<DeviceNode> DeviceTree::NextSibling(DeviceNode node) const {
  return NodeAt(next_sibling_[node.index], kNone);
}

const std::string& DeviceTree::InstanceId(DeviceNode node) const {
  return records_[node.index].instance_id;
}

bool DeviceTree::ReadProperty(DeviceNode node, DeviceProperty property, std::string* value) const {
  const DeviceRecord& record = records_[node.index];
  const std::string* source = nullptr;
  switch (property) {
    case DeviceProperty::kClassName:
      source = &record.class_name;
      break;
    case DeviceProperty::kClassGuid:
      source = &record.class_guid;
      break;
    case DeviceProperty::kHardwareId:
      source = &record.hardware_id;
      break;
    case DeviceProperty::kCompatibleId:
      source = &record.compatible_id;
      break;
    case DeviceProperty::kPhysicalDeviceObjectName:
      source = &record.device_object_name;
      break;
  }
  if (source == nullptr || !FitsBuffer(*source, kPropertyBufferBytes)) {
    // Clearing keeps a caller from taking an earlier property's text for this one.
    value->clear();
    return false;
  }
  *value = *source;
  return true;
}

bool DeviceTree::ReadDriveLetterAssignment(DeviceNode node, std::string* value) const {
  const std::string& source = records_[node.index].drive_letter_assignment;
  if (!FitsBuffer(source, kDriveLetterBufferBytes)) {
    value->clear();
    return false;
  }
  *value = source;
  return true;
}

std::vector<DeviceNode> DeviceTree::NodesOfClass(std::string_view guid) const {
  std::vector<DeviceNode> nodes;
  for (std::size_t i = 0; i < records_.size(); ++i) {
    if (EqualsIgnoringAsciiCase(records_[i].class_guid, guid)) nodes.push_back(DeviceNode{i});
  }
  return nodes;
}

}  // namespace ctxmgr::devices
