// The drive mapper on the real context manager: the mapper creates its manager through the class
// objects of the served classes, and the manager reads the Storage function data from a store of
// the test's own, built through the registry calls.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "context/manager/manager_fixture.h"
#include "context/manager/served_classes.h"
#include "drives/drive_mapper.h"
#include "drives/fixture_trees_for_tests.h"
#include "platform/devices/fixture_device_source.h"
#include "platform/object/bstr.h"
#include "platform/object/class_factory.h"
#include "platform/object/com_object.h"
#include "platform/object/guid.h"
#include "platform/object/prog_id.h"
#include "platform/text/utf.h"

namespace ctxmgr {
namespace {

using object::UniqueBstr;

const std::u16string kInstances = u"Software\\Acme\\Photoweave\\Camera\\DeviceInstances\\";
// A share that no machine running the tests has mounted.
constexpr char16_t kUnmountedShare[] = u"\\\\ctxmgr-test-nowhere\\Scans";

// The root filesystem alone: no share is connected.
devices::DeviceTable WithoutShares() {
  devices::DeviceTable table = drives::testing::CardReader();
  table.mountinfo = "32 2 254:0 / / rw - ext4 /dev/vda rw\n";
  return table;
}

class DriveMapperOnManagerTest : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    BuildAcmeTree();
    // The tree's only camera instance, and two more made the same way.
    SetStorage(u"C1", u"DeviceInstanceId",
               text::Utf8ToUtf16(drives::testing::card_reader::kReader));
    for (const char16_t* instance : {u"C2", u"C3"}) {
      SetText(kHklm, kInstances + instance, u"InstanceIDCtxInfoFile", u"x.ini");
    }
    SetStorage(u"C2", u"UNCPath", kUnmountedShare);
    SetStorage(u"C3", u"UNCPath", u"//NAS/Photos");
    ASSERT_EQ(served_.result(), S_OK);
  }

  static void SetStorage(const char16_t* instance, const char16_t* keyword,
                         const std::u16string& data) {
    SetText(kHklm, kInstances + instance + u"\\Functions\\Storage", keyword, data);
  }

  // DrivePrefix of `context` through `mapper`: the result and the prefix (nothing for null).
  static std::pair<HRESULT, std::optional<std::u16string>> Prefix(DIQXKVODriveMapper* mapper,
                                                                  std::u16string_view context) {
    const UniqueBstr id = UniqueBstr::From(context);
    EXPECT_EQ(mapper->put_ContextID(id.get()), S_OK);
    UniqueBstr prefix;
    const HRESULT hr = mapper->get_DrivePrefix(prefix.put());
    if (prefix.is_null()) return {hr, std::nullopt};
    return {hr, std::u16string(prefix.view())};
  }

  // A mapper that reads the devices from `source` rather than from the machine.
  static ComPtr<DIQXKVODriveMapper> MapperOn(const devices::DeviceSource* source) {
    ComPtr<object::ComObject<CQXKVODriveMapper>> mapper;
    EXPECT_EQ(object::CreateObject<CQXKVODriveMapper>(&mapper), S_OK);
    mapper->SetDeviceSource(source);
    return ComPtr<DIQXKVODriveMapper>(mapper.Get());
  }

  const ServedClassObjects served_;
};

TEST_F(DriveMapperOnManagerTest, FindsTheStoredDevicesMountOrTheStoredShare) {
  const devices::FixtureDeviceSource card_reader(drives::testing::CardReader());
  const devices::FixtureDeviceSource without_shares(WithoutShares());
  const struct {
    const char16_t* context;
    const devices::DeviceSource* source;
    std::u16string prefix;
  } kCases[] = {
      // The reader's node: the mounted card below it.
      {u"#Acme#Camera#C1", &card_reader,
       text::Utf8ToUtf16(drives::testing::card_reader::kMountPoint)},
      // Only a UNC path, no share mounted: the path as stored.
      {u"#Acme#Camera#C2", &without_shares, kUnmountedShare},
      {u"#Acme#Camera#C3", &without_shares, u"//NAS/Photos"},
      // The same share connected: its mount point.
      {u"#Acme#Camera#C3", &card_reader, text::Utf8ToUtf16(drives::testing::kShareMountPoint)},
      // A context without Storage data.
      {u"#Acme#Scanner#I1", &card_reader, u""},
  };
  for (const auto& c : kCases) {
    const ComPtr<DIQXKVODriveMapper> mapper = MapperOn(c.source);
    EXPECT_EQ(Prefix(mapper.Get(), c.context), std::make_pair(S_OK, std::optional(c.prefix)))
        << text::Utf16ToUtf8(c.context);
  }
}

TEST_F(DriveMapperOnManagerTest, AContextTheManagerDoesNotKnowGivesItsFailure) {
  const devices::FixtureDeviceSource card_reader(drives::testing::CardReader());
  const ComPtr<DIQXKVODriveMapper> mapper = MapperOn(&card_reader);
  for (const char16_t* context : {u"#Acme#Camera#C9", u"#Nobody#Camera#C1", u"not an id"}) {
    EXPECT_EQ(Prefix(mapper.Get(), context),
              std::make_pair(E_FAIL, std::optional<std::u16string>()))
        << text::Utf16ToUtf8(context);
  }
  // An empty ID would be the manufacturer context for the manager; the mapper refuses it.
  EXPECT_EQ(Prefix(mapper.Get(), u"").first, E_FAIL);
}

TEST_F(DriveMapperOnManagerTest, EachReadSeesTheStoreAsItIsThen) {
  const devices::FixtureDeviceSource card_reader(drives::testing::CardReader());
  const ComPtr<DIQXKVODriveMapper> mapper = MapperOn(&card_reader);
  SetStorage(u"C1", u"UNCPath", kUnmountedShare);
  EXPECT_EQ(Prefix(mapper.Get(), u"#Acme#Camera#C1").second,
            text::Utf8ToUtf16(drives::testing::card_reader::kMountPoint));
  SetStorage(u"C1", u"DeviceInstanceId", u"/devices/unplugged");
  EXPECT_EQ(Prefix(mapper.Get(), u"#Acme#Camera#C1").second, kUnmountedShare);
}

TEST_F(DriveMapperOnManagerTest, IsCreatedByClassIdAndByProgId) {
  CLSID by_name{};
  ASSERT_EQ(CLSIDFromProgID(u"QXKVO.DriveMapper", &by_name), S_OK);
  EXPECT_EQ(by_name, CLSID_QXKVODriveMapper);
  CLSID by_version{};
  ASSERT_EQ(CLSIDFromProgID(u"QXKVO.DriveMapper.1", &by_version), S_OK);
  EXPECT_EQ(by_version, CLSID_QXKVODriveMapper);
  // Created this way the mapper reads the machine's devices: a share no machine has mounted and
  // a missing context give the same answers there.
  for (const CLSID& clsid : {CLSID_QXKVODriveMapper, by_name}) {
    ComPtr<DIQXKVODriveMapper> mapper;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_DIQXKVODriveMapper,
                               reinterpret_cast<void**>(mapper.GetAddressOf())),
              S_OK);
    EXPECT_EQ(Prefix(mapper.Get(), u"#Acme#Camera#C2"),
              std::make_pair(S_OK, std::optional<std::u16string>(kUnmountedShare)));
    EXPECT_EQ(Prefix(mapper.Get(), u"#Acme#Camera#C9").first, E_FAIL);
  }
}

}  // namespace
}  // namespace ctxmgr
