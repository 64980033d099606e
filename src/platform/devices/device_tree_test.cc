/*
 * Builds small trees from hand-written records and checks the links, the lookup by ID, the buffer
 * limits of property reads and the search by class. The tables include awkward input: children
 * ahead of their parent, a missing parent, IDs that differ only in case, and parent links that
 * form a circle.
 */
#include "platform/devices/device_tree.h"

#include <gtest/gtest.h>

namespace ctxmgr::devices {
namespace {

// Only the two IDs are set; the other texts stay empty, which a property read reports as a
// failure.
DeviceRecord Node(std::string id, std::string parent) {
  DeviceRecord record;
  record.instance_id = std::move(id);
  record.parent_id = std::move(parent);
  return record;
}

// Gives a missing node a text of its own, so that links can be compared as strings whether or not
// they exist.
std::string IdOf(const DeviceTree& tree, std::optional<DeviceNode> node) {
  return node ? tree.InstanceId(*node) : "(none)";
}

TEST(DeviceTree, LinksParentsChildrenAndSiblingsInTableOrder) {
  // Children listed before their parent, and a parent that is not in the table.
  const DeviceTree tree({Node("/a/b2", "/a"), Node("/a", ""), Node("/a/b1", "/a"),
                         Node("/a/b1/c", "/a/b1"), Node("/orphan", "/missing")});
  const auto a = tree.Locate("/a");
  ASSERT_TRUE(a);
  EXPECT_EQ(IdOf(tree, tree.Parent(*a)), "(none)");
  const auto first = tree.FirstChild(*a);
  // /a/b2 is record 0 and /a/b1 is record 2, so table order puts b2 first, where sorting by name
  // would not.
  EXPECT_EQ(IdOf(tree, first), "/a/b2");
  EXPECT_EQ(IdOf(tree, tree.NextSibling(*first)), "/a/b1");
  EXPECT_EQ(IdOf(tree, tree.NextSibling(*tree.NextSibling(*first))), "(none)");
  const auto c = tree.Locate("/a/b1/c");
  EXPECT_EQ(IdOf(tree, tree.Parent(*c)), "/a/b1");
  EXPECT_EQ(IdOf(tree, tree.FirstChild(*c)), "(none)");
  // The record names a parent, but the lookup finds none, so it counts as a top node.
  EXPECT_EQ(IdOf(tree, tree.Parent(*tree.Locate("/orphan"))), "(none)");
}

TEST(DeviceTree, LocatesWithoutRegardToAsciiCaseAndNeverAnEmptyId) {
  const DeviceTree tree(
      {Node("USB\\VID_0BDA&PID_0158\\1", ""), Node("usb\\vid_0bda&pid_0158\\1", ""), Node("", "")});
  // This spelling equals neither record letter for letter, yet all three fold to the same text;
  // the first record, index 0, wins.
  const auto node = tree.Locate("usb\\VID_0bda&PID_0158\\1");
  ASSERT_TRUE(node);
  EXPECT_EQ(node->index, 0u);
  EXPECT_FALSE(tree.Locate(""));
  // The start of an ID is not enough; the whole text has to match.
  EXPECT_FALSE(tree.Locate("usb\\vid_0bda&pid_0158"));
}

TEST(DeviceTree, ReadsAPropertyOnlyWhenItFitsItsBuffer) {
  DeviceRecord record = Node("/n", "");
  // With the NUL, the class name needs 256 bytes and just fits, the hardware ID needs 257 and
  // fails, and the drive letter value needs 260, exactly its own larger buffer.
  record.class_name = std::string(255, 'c');
  record.hardware_id = std::string(256, 'h');
  record.drive_letter_assignment = std::string(259, 'E');
  record.device_object_name = "/dev/sdb1";
  const DeviceTree tree({record});
  const DeviceNode node{0};
  std::string value = "old";
  EXPECT_TRUE(tree.ReadProperty(node, DeviceProperty::kClassName, &value));
  EXPECT_EQ(value.size(), 255u);
  EXPECT_FALSE(tree.ReadProperty(node, DeviceProperty::kHardwareId, &value));
  // The variable held 255 characters from the read before, so this shows that a failed read
  // empties it.
  EXPECT_EQ(value, "");
  EXPECT_FALSE(tree.ReadProperty(node, DeviceProperty::kCompatibleId, &value));
  EXPECT_TRUE(tree.ReadProperty(node, DeviceProperty::kPhysicalDeviceObjectName, &value));
  EXPECT_EQ(value, "/dev/sdb1");
  EXPECT_TRUE(tree.ReadDriveLetterAssignment(node, &value));
  EXPECT_EQ(value.size(), 259u);
}

TEST(DeviceTree, ListsTheNodesOfAClassWithoutRegardToCase) {
  DeviceRecord volume = Node("/v", "");
  // Written in upper case, while kVolumeClassGuid is in lower case.
  volume.class_guid = "{71A27CDD-812A-11D0-BEC7-08002BE2F5A5}";
  DeviceRecord disk = Node("/d", "");
  disk.class_guid = kDiskDriveClassGuid;
  const DeviceTree tree({disk, volume, Node("/x", "")});
  const auto volumes = tree.NodesOfClass(kVolumeClassGuid);
  ASSERT_EQ(volumes.size(), 1u);
  EXPECT_EQ(tree.InstanceId(volumes[0]), "/v");
}

TEST(DeviceTree, BuildsFromParentLinksThatRunInACircle) {
  // Each node is its own ancestor; the links are kept as they are and building ends.
  const DeviceTree tree({Node("/a", "/b"), Node("/b", "/a"), Node("/self", "/self")});
  const auto a = tree.Locate("/a");
  EXPECT_EQ(IdOf(tree, tree.Parent(*a)), "/b");
  // Two steps up from /a lead back to /a, so code that climbs parents needs a bound of its own.
  EXPECT_EQ(IdOf(tree, tree.Parent(*tree.Parent(*a))), "/a");
  const auto self = tree.Locate("/self");
  // The node is linked as its own only child, hence it has a first child but no sibling.
  EXPECT_EQ(IdOf(tree, tree.FirstChild(*self)), "/self");
  EXPECT_EQ(IdOf(tree, tree.NextSibling(*self)), "(none)");
}

}  // namespace
}  // namespace ctxmgr::devices
