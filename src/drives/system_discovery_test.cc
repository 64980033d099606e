// The discovery on this machine's own devices: the root filesystem's device, and a loop device
// that the test mounts where it may (as root, with mount(8) working), found by its sysfs path.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "drives/drive_discovery.h"
#include "platform/devices/system_device_source.h"
#include "platform/object/bstr.h"
#include "platform/test_support/child_process.h"
#include "platform/test_support/temporary_directory.h"
#include "platform/text/utf.h"

namespace ctxmgr::drives {
namespace {

std::string FindDrive(const std::string& instance_id) {
  BSTR output = nullptr;
  EXPECT_EQ(
      FindStorageDrive(devices::SystemDevices(), text::Utf8ToUtf16(instance_id), u"", &output),
      S_OK);
  const object::UniqueBstr owned(output);
  return text::Utf16ToUtf8(owned.view());
}

// The instance ID of the block device `number`, as udev names it: its sysfs path below /sys.
std::string InstanceIdOfBlockDevice(dev_t number) {
  const std::string link =
      "/sys/dev/block/" + std::to_string(major(number)) + ":" + std::to_string(minor(number));
  char resolved[PATH_MAX];
  if (::realpath(link.c_str(), resolved) == nullptr) return "";
  const std::string path = resolved;
  return path.rfind("/sys/", 0) == 0 ? path.substr(4) : "";
}

// Runs a system program found in the usual folders; true when it exits with 0.
bool RunQuietly(const std::string& name, const std::vector<std::string>& arguments) {
  for (const char* folder : {"/usr/sbin/", "/sbin/", "/usr/bin/", "/bin/"}) {
    const std::string program = folder + name;
    if (::access(program.c_str(), X_OK) == 0)
      return test_support::RunProgram(program, arguments).exit_code == 0;
  }
  return false;
}

TEST(SystemDiscovery, FindsTheDriveOfTheRootFilesystemsDevice) {
  struct stat root {};
  ASSERT_EQ(::stat("/", &root), 0);
  const std::string id = InstanceIdOfBlockDevice(root.st_dev);
  if (id.empty()) GTEST_SKIP() << "the root filesystem is on no block device here";
  // The device's first mount in the table; on most machines that is / itself.
  const std::string drive = FindDrive(id);
  ASSERT_FALSE(drive.empty()) << id;
  struct stat mounted {};
  ASSERT_EQ(::stat(drive.c_str(), &mounted), 0) << drive;
  EXPECT_EQ(mounted.st_dev, root.st_dev) << drive;
}

TEST(SystemDiscovery, AnUnprivilegedCallerFindsTheSameDrive) {
  if (::geteuid() != 0) GTEST_SKIP() << "becoming another user needs root";
  struct stat root {};
  ASSERT_EQ(::stat("/", &root), 0);
  const std::string id = InstanceIdOfBlockDevice(root.st_dev);
  if (id.empty()) GTEST_SKIP() << "the root filesystem is on no block device here";
  const std::string expected = FindDrive(id);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child becomes nobody and answers through its exit code only.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
    BSTR output = nullptr;
    const HRESULT hr =
        FindStorageDrive(devices::SystemDevices(), text::Utf8ToUtf16(id), u"", &output);
    const object::UniqueBstr owned(output);
    ::_exit(hr == S_OK && text::Utf16ToUtf8(owned.view()) == expected ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "100: could not become nobody; 1: another answer";
}

class LoopDeviceDiscovery : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a loop device needs root";
    image_ = directory_.Path("card.img");
    mount_point_ = directory_.Path("My Card");
    std::filesystem::create_directory(mount_point_);
    if (!RunQuietly("truncate", {"-s", "8M", image_}) ||
        !RunQuietly("mke2fs", {"-q", "-F", image_}))
      GTEST_SKIP() << "no filesystem could be made on an image (truncate, mke2fs)";
    if (!RunQuietly("mount", {"-o", "loop", image_, mount_point_}))
      GTEST_SKIP() << "mount -o loop does not work here";
    mounted_ = true;
  }
  // Unmounted before the directory goes; umount frees the loop device it set up.
  void TearDown() override {
    if (mounted_) RunQuietly("umount", {mount_point_});
  }

  test_support::TemporaryDirectory directory_{"ctxmgr-loop"};
  std::string image_;
  std::string mount_point_;
  bool mounted_ = false;
};

TEST_F(LoopDeviceDiscovery, FindsTheMountPointOfALoopDeviceByItsSysfsPath) {
  struct stat mounted {};
  ASSERT_EQ(::stat(mount_point_.c_str(), &mounted), 0);
  const std::string id = InstanceIdOfBlockDevice(mounted.st_dev);
  ASSERT_EQ(id.rfind("/devices/virtual/block/loop", 0), 0u) << id;
  // The mount point has a blank, which the mount table writes as \040.
  EXPECT_EQ(FindDrive(id), mount_point_);
  RunQuietly("umount", {mount_point_});
  mounted_ = false;
  EXPECT_EQ(FindDrive(id), "") << "unmounted, the device has no drive";
}

}  // namespace
}  // namespace ctxmgr::drives
