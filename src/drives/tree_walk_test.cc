// The walks of the discovery one by one: the hub rule, and the bounds that hold on tables whose
// links loop or that are deeper than any machine's.
#include <gtest/gtest.h>

#include "drives/drive_discovery.h"
#include "drives/fixture_trees_for_tests.h"

namespace ctxmgr::drives {
namespace {

using devices::DeviceRecord;
using devices::DeviceTable;
using devices::DeviceTree;
using namespace testing;

DeviceRecord UsbNode(std::string id, std::string parent, std::string class_name,
                     std::string hardware_id, std::string compatible_id) {
  DeviceRecord record = Node(std::move(id), std::move(parent), std::move(class_name));
  record.hardware_id = std::move(hardware_id);
  record.compatible_id = std::move(compatible_id);
  return record;
}

TEST(IsHubAttached, NeedsAParentOfClassUsbThatIsAHubOrARootHub) {
  struct Case {
    const char* class_name;
    const char* hardware_id;
    const char* compatible_id;
    bool attached;
  };
  const Case kCases[] = {
      {"USB", "USB\\ROOT_HUB20&VID1D6B", "", true},
      {"usb", "usb\\root_hub", "", true},
      {"USB", "USB\\VID_05E3&PID_0610", "USB\\Class_09&SubClass_00&Prot_02", true},
      {"USB", "USB\\VID_05E3&PID_0610", "usb\\class_09", true},
      {"USB", "USB\\VID_0BDA&PID_0158", "USB\\DevClass_00&SubClass_00", false},
      {"USB", "USB\\ROOT_HU", "USB\\Class_0", false},
      {"USBDevice", "USB\\ROOT_HUB20", "USB\\Class_09", false},
      {"", "USB\\ROOT_HUB20", "USB\\Class_09", false},
  };
  for (const Case& c : kCases) {
    const DeviceTree tree({UsbNode("/hub", "", c.class_name, c.hardware_id, c.compatible_id),
                           Node("/hub/port", "/hub", "USB")});
    EXPECT_EQ(IsHubAttached(tree, *tree.Locate("/hub/port")), c.attached)
        << c.class_name << " " << c.hardware_id << " " << c.compatible_id;
    EXPECT_FALSE(IsHubAttached(tree, *tree.Locate("/hub"))) << "a node without a parent";
  }
}

TEST(FindHubAttachedAncestor, IsTheNodeItselfOrItsNearestAttachedAncestor) {
  const DeviceTree tree(CardReader().devices);
  const auto reader = tree.Locate(card_reader::kReader);
  EXPECT_EQ(FindHubAttachedAncestor(tree, *reader), reader);
  EXPECT_EQ(FindHubAttachedAncestor(tree, *tree.Locate(card_reader::kCfDisk)), reader);
  EXPECT_FALSE(FindHubAttachedAncestor(tree, *tree.Locate(card_reader::kRootHub)));
}

TEST(TreeWalks, EndOnParentLinksThatRunInACircle) {
  // Two USB hubs that are each other's parent, a disk that is its own parent, and a mount of
  // nothing they hold.
  DeviceTable table;
  table.devices = {UsbNode("/a", "/b", "scsi", "", ""), UsbNode("/b", "/a", "scsi", "", ""),
                   BlockNode("/self", "/self", false, "/dev/sdz", 8, 240)};
  table.mountinfo = "32 2 254:0 / / rw - ext4 /dev/vda rw\n";
  const DeviceSnapshot snapshot(table);
  std::string drive;
  for (const char* id : {"/a", "/b", "/self"}) {
    const auto node = snapshot.tree.Locate(id);
    EXPECT_FALSE(FindVolumeDeviceName(snapshot.tree, *node)) << id;
    EXPECT_FALSE(FindHubAttachedAncestor(snapshot.tree, *node)) << id;
    EXPECT_EQ(FindDiskDriveLetters(snapshot.tree, *node, &drive), E_FAIL) << id;
    EXPECT_EQ(FindDeviceDrive(snapshot, id, &drive), E_FAIL) << id;
  }
}

// A chain of `depth` nodes from "/0" down, each the parent of the next, with a mounted volume
// at its end.
DeviceTable Chain(int depth) {
  DeviceTable table;
  std::string parent;
  for (int i = 0; i < depth; ++i) {
    std::string id(1, '/');
    id += std::to_string(i);
    table.devices.push_back(Node(id, parent, "scsi"));
    parent = std::move(id);
  }
  table.devices.push_back(BlockNode(parent + "/v", parent, true, "/dev/sdq1", 65, 1));
  table.mountinfo = "40 2 65:1 / /media/deep rw - ext4 /dev/sdq1 rw\n";
  return table;
}

TEST(TreeWalks, ReachAsDeepAsAnyRealTreeAndStopBeyond) {
  std::string drive;
  EXPECT_EQ(FindDeviceDrive(DeviceSnapshot(Chain(kMaxTreeDepth - 1)), "/0", &drive), S_OK);
  EXPECT_EQ(drive, "/media/deep");
  // Far deeper than the bound: the walk gives up instead of running through the stack.
  const DeviceSnapshot deep(Chain(200000));
  EXPECT_EQ(FindDeviceDrive(deep, "/0", &drive), E_FAIL);
  EXPECT_EQ(FindDiskDriveLetters(deep.tree, *deep.tree.Locate("/0"), &drive), E_FAIL);
  // Upwards from the bottom the walk is bounded as well, and finds no attached ancestor.
  const auto bottom = deep.tree.Locate(deep.tree.InstanceId(devices::DeviceNode{200000}));
  ASSERT_TRUE(bottom);
  EXPECT_FALSE(FindHubAttachedAncestor(deep.tree, *bottom));
}

}  // namespace
}  // namespace ctxmgr::drives
