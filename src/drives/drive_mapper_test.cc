/*
 * Exercises the mapper through its interface members, with a double in place of the context
 * manager and a fixture table in place of the machine's devices. SetUp gives the double one
 * context per kind of stored data; most tests then put an ID and read the prefix through Prefix,
 * and some check the double's counters to see when managers are created and released. The later
 * tests cover what a COM client relies on: identity, interface queries, dispatch calls and the
 * thread's error record. One test stands outside the fixture because it needs the manager class to
 * be unregistered.
 */
#include "drives/drive_mapper.h"

#include <gtest/gtest.h>

#include "drives/fixture_trees_for_tests.h"
#include "drives/manager_double_for_tests.h"
#include "platform/devices/fixture_device_source.h"
#include "platform/object/bstr.h"
#include "platform/object/com_object.h"
#include "platform/object/com_ptr.h"
#include "platform/object/error_info.h"
#include "platform/object/variant.h"
#include "platform/text/utf.h"

namespace ctxmgr {
namespace {

using drives::testing::ManagerDouble;
using drives::testing::StorageData;

using object::UniqueBstr;

// One ID per kind of stored data. SetUp ties them, in this order, to a present device, a connected
// share, an absent device, two empty values and two unreadable ones.
constexpr char16_t kCardContext[] = u"#Corvanteq#Reader#1";
constexpr char16_t kShareContext[] = u"#Corvanteq#NetCam#1";
constexpr char16_t kGoneContext[] = u"#Corvanteq#Reader#2";
constexpr char16_t kNothingContext[] = u"#Corvanteq#Reader#3";
constexpr char16_t kUnreadableContext[] = u"#Corvanteq#Reader#4";

std::u16string Wide(const char* text) { return text::Utf8ToUtf16(text); }

class DriveMapperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The UNC path is a decoy: seeing it as the prefix would mean that the device had not been
    // found.
    manager_.contexts[kCardContext] = {Wide(drives::testing::card_reader::kCfSlot),
                                       u"\\\\nas\\unused"};
    manager_.contexts[kShareContext] = {u"", u"//NAS/Photos"};
    manager_.contexts[kGoneContext] = {u"/devices/unplugged", u"\\\\nas\\fallback"};
    manager_.contexts[kNothingContext] = {u"", u""};
    // Missing values, as opposed to the stored empty strings above. Both kinds are expected to end
    // in an empty prefix.
    manager_.contexts[kUnreadableContext] = {std::nullopt, std::nullopt};
    manager_.not_a_description = u"#Corvanteq#Odd";
    ASSERT_EQ(object::CreateObject<CQXKVODriveMapper>(&mapper_), S_OK);
    // Must come before the first prefix read; until then the mapper points at the real devices of
    // the machine running the test.
    mapper_->SetDeviceSource(&source_);
  }

  // DrivePrefix for `context`, as the caller reads it.
  std::pair<HRESULT, std::u16string> Prefix(std::u16string_view context) {
    UniqueBstr id = UniqueBstr::From(context);
    EXPECT_EQ(mapper_->put_ContextID(id.get()), S_OK);
    UniqueBstr prefix;
    const HRESULT hr = mapper_->get_DrivePrefix(prefix.put());
    // The text is copied because `prefix` frees its string on return. A null output and an empty
    // one look the same here, so tests that care about the difference call the member themselves.
    return {hr, std::u16string(prefix.view())};
  }

  ManagerDouble manager_;
  devices::FixtureDeviceSource source_{drives::testing::CardReader()};
  // Declared last and so destroyed first, while the source it points at and the manager double
  // still exist.
  ComPtr<object::ComObject<CQXKVODriveMapper>> mapper_;
};

TEST_F(DriveMapperTest, ANewMapperHasAnEmptyContextAndNoPrefix) {
  UniqueBstr id;
  ASSERT_EQ(mapper_->get_ContextID(id.put()), S_OK);
  // An ID never put is handed out as an allocated empty string, not as null.
  EXPECT_FALSE(id.is_null());
  EXPECT_EQ(id.view(), u"");
  UniqueBstr prefix;
  EXPECT_EQ(mapper_->get_DrivePrefix(prefix.put()), E_FAIL);
  EXPECT_TRUE(prefix.is_null());
  // The manager is created before the empty ID is refused, so this checks that the early return
  // releases it.
  EXPECT_EQ(manager_.managers_alive, 0);
}

TEST_F(DriveMapperTest, KeepsACopyOfAnyContextIdAndANullOneEmptiesIt) {
  // The length is given because the text holds a null character: 3 + 1 + 5 = 9. Built from a bare
  // pointer, the view would stop after "not".
  UniqueBstr text = UniqueBstr::From(std::u16string_view(u"not\0an id", 9));
  ASSERT_EQ(mapper_->put_ContextID(text.get()), S_OK);
  // Freed before the ID is read back, so the mapper can only answer from a copy of its own.
  text.reset();
  UniqueBstr id;
  ASSERT_EQ(mapper_->get_ContextID(id.put()), S_OK);
  EXPECT_EQ(id.view(), std::u16string_view(u"not\0an id", 9));
  // In COM a null BSTR stands for an empty string, so this is a valid put and not an error.
  ASSERT_EQ(mapper_->put_ContextID(nullptr), S_OK);
  ASSERT_EQ(mapper_->get_ContextID(id.put()), S_OK);
  EXPECT_EQ(id.view(), u"");
}

TEST_F(DriveMapperTest, GivesTheDriveOfTheStoredDevice) {
  // The stored device is the reader's empty slot, so the answer also depends on the search
  // restarting at the reader.
  const auto [hr, prefix] = Prefix(kCardContext);
  EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(prefix, Wide(drives::testing::card_reader::kMountPoint));
}

TEST_F(DriveMapperTest, GivesTheMountOfAConnectedShareAndTheUncPathOfOneNotConnected) {
  // Stored as //NAS/Photos and mounted as //nas/photos: the match ignores case, and the answer is
  // the mount point.
  EXPECT_EQ(Prefix(kShareContext), std::make_pair(S_OK, Wide(drives::testing::kShareMountPoint)));
  // The share not mounted: the stored UNC path itself, as stored.
  devices::DeviceTable table = drives::testing::CardReader();
  table.mountinfo = "32 2 254:0 / / rw - ext4 /dev/vda rw\n";
  // The mapper keeps just the address of this local source, so no prefix may be read through it
  // once the test body ends.
  const devices::FixtureDeviceSource unmounted(table);
  mapper_->SetDeviceSource(&unmounted);
  EXPECT_EQ(Prefix(kShareContext), std::make_pair(S_OK, std::u16string(u"//NAS/Photos")));
}

TEST_F(DriveMapperTest, ADeviceNotPresentGivesTheUncPathOrNothing) {
  // The device ID is not empty, so the search never tries the share; the path comes from the
  // mapper's own fallback.
  EXPECT_EQ(Prefix(kGoneContext), std::make_pair(S_OK, std::u16string(u"\\\\nas\\fallback")));
  // A known context without usable data succeeds with an empty prefix, whereas an empty context ID
  // fails.
  EXPECT_EQ(Prefix(kNothingContext), std::make_pair(S_OK, std::u16string()));
  EXPECT_EQ(Prefix(kUnreadableContext), std::make_pair(S_OK, std::u16string()));
}

TEST_F(DriveMapperTest, PassesOnTheManagersFailuresAndRefusesWhatIsNoDescription) {
  EXPECT_EQ(Prefix(u"#Corvanteq#Unknown").first, ManagerDouble::kUnknownContext);
  EXPECT_EQ(Prefix(u"#Corvanteq#Odd").first, E_NOINTERFACE);
  // Both calls above leave early, one without a description and one with an object of the wrong
  // kind, and neither may keep its manager.
  EXPECT_EQ(manager_.managers_alive, 0);
}

TEST_F(DriveMapperTest, UsesAFreshManagerPerReadAndReleasesItBeforeReadingTheData) {
  Prefix(kCardContext);
  Prefix(kCardContext);
  // The same ID read twice needs two managers, so nothing is cached between reads.
  EXPECT_EQ(manager_.managers_created, 2);
  EXPECT_EQ(manager_.managers_alive, 0);
  // Zero here means that the description was read after its manager had gone, so it must work on
  // its own.
  EXPECT_EQ(manager_.managers_alive_at_read, 0);
}

// A plain TEST, so no ManagerDouble exists to provide the class and creating the manager fails.
TEST(DriveMapper, WithoutAManagerClassTheCreationFailureIsTheAnswer) {
  ComPtr<object::ComObject<CQXKVODriveMapper>> mapper;
  ASSERT_EQ(object::CreateObject<CQXKVODriveMapper>(&mapper), S_OK);
  UniqueBstr id = UniqueBstr::From(kCardContext);
  ASSERT_EQ(mapper->put_ContextID(id.get()), S_OK);
  BSTR prefix = SysAllocString(u"left over");
  // The getter overwrites the slot with null and does not free what was there. The second pointer
  // keeps the old string reachable, so the test can free it at the end.
  BSTR slot = prefix;
  EXPECT_EQ(mapper->get_DrivePrefix(&slot), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(slot, nullptr) << "a failure hands out no string";
  SysFreeString(prefix);
}

TEST_F(DriveMapperTest, RefusesNullOutputsAndAPutOfThePrefix) {
  EXPECT_EQ(mapper_->get_ContextID(nullptr), E_POINTER);
  EXPECT_EQ(mapper_->get_DrivePrefix(nullptr), E_POINTER);
  UniqueBstr value = UniqueBstr::From(u"E:");
  EXPECT_EQ(mapper_->put_DrivePrefix(value.get()), E_NOTIMPL);
  // The refusals above happen before any manager is created.
  EXPECT_EQ(manager_.managers_created, 0);
}

TEST_F(DriveMapperTest, AnswersItsInterfacesInOrderAndOffersNoConnectionPoint) {
  IUnknown* identity = mapper_->GetControllingUnknown();
  ComPtr<IUnknown> unknown;
  ASSERT_EQ(
      identity->QueryInterface(IUnknown::kIid, reinterpret_cast<void**>(unknown.GetAddressOf())),
      S_OK);
  ComPtr<DIQXKVODriveMapper> dual;
  ASSERT_EQ(identity->QueryInterface(IID_DIQXKVODriveMapper,
                                     reinterpret_cast<void**>(dual.GetAddressOf())),
            S_OK);
  // COM requires each query for IUnknown to return the same pointer. Comparing it with the
  // mapper's interface shows which entry of the map supplies it.
  EXPECT_EQ(static_cast<IUnknown*>(dual.Get()), unknown.Get()) << "the first entry is the identity";
  ComPtr<ISupportErrorInfo> support;
  ASSERT_EQ(identity->QueryInterface(IID_ISupportErrorInfo,
                                     reinterpret_cast<void**>(support.GetAddressOf())),
            S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_DIQXKVODriveMapper), S_OK);
  // IDispatch is an interface the mapper does answer, yet it is not one that it reports errors
  // for.
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IQXKVOPropStorage), S_FALSE);

  ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(identity->QueryInterface(IID_IConnectionPointContainer,
                                     reinterpret_cast<void**>(container.GetAddressOf())),
            S_OK);
  // A non-null junk value, so the null check below shows that the failed call cleared the output.
  IConnectionPoint* point = reinterpret_cast<IConnectionPoint*>(0x1);
  EXPECT_EQ(container->FindConnectionPoint(IID__DIQXKVODriveMapperEvents, &point),
            CONNECT_E_NOCONNECTION);
  EXPECT_EQ(point, nullptr);
  ComPtr<IEnumConnectionPoints> points;
  ASSERT_EQ(container->EnumConnectionPoints(points.GetAddressOf()), S_OK);
  IConnectionPoint* next = nullptr;
  // Starts at 7 so that the zero below must have been written by Next, which returns S_FALSE when
  // it delivers fewer items than asked for.
  ULONG fetched = 7;
  EXPECT_EQ(points->Next(1, &next, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);

  ComPtr<IUnknown> other;
  EXPECT_EQ(identity->QueryInterface(IID_IQXKVOPropStorage,
                                     reinterpret_cast<void**>(other.GetAddressOf())),
            E_NOINTERFACE);
}

TEST_F(DriveMapperTest, ServesItsMembersThroughDispatch) {
  ComPtr<IDispatch> dispatch;
  ASSERT_EQ(mapper_->GetControllingUnknown()->QueryInterface(
                IID_IDispatch, reinterpret_cast<void**>(dispatch.GetAddressOf())),
            S_OK);
  UniqueBstr id = UniqueBstr::From(kShareContext);
  VARIANT argument;
  VariantInit(&argument);
  argument.vt = VT_BSTR;
  // The variant only borrows the string that `id` owns, so it is not cleared here; clearing it
  // would free the string twice.
  argument.bstrVal = id.get();
  // A property put through Invoke must pass the new value as an argument named DISPID_PROPERTYPUT,
  // hence one argument and one named argument in `put`.
  DISPID put_id = DISPID_PROPERTYPUT;
  DISPPARAMS put{&argument, &put_id, 1, 1};
  ASSERT_EQ(dispatch->Invoke(DIQXKVODriveMapper::kDispidContextID, IID_NULL, 0,
                             DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr),
            S_OK);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  object::UniqueVariant result;
  ASSERT_EQ(dispatch->Invoke(DIQXKVODriveMapper::kDispidDrivePrefix, IID_NULL, 0,
                             DISPATCH_PROPERTYGET, &none, result.put(), nullptr, nullptr),
            S_OK);
  ASSERT_EQ(result.type(), VT_BSTR);
  // The connected share's mount point shows that the put and the get both reached the same mapper.
  EXPECT_EQ(object::BstrView(result.get()->bstrVal), Wide(drives::testing::kShareMountPoint));
}

TEST_F(DriveMapperTest, PublishesNoErrorInformationForItsOwnFailures) {
  // A record left by an earlier call stays: none of the mapper's own failures has facility 4.
  ComPtr<ICreateErrorInfo> record;
  // Serves as a marker: if a later call published a record of its own or cleared this one, the
  // pointer comparison at the end would fail.
  ASSERT_EQ(CreateErrorInfo(record.GetAddressOf()), S_OK);
  ComPtr<IErrorInfo> earlier;
  ASSERT_EQ(record.As(&earlier), S_OK);
  ASSERT_EQ(SetErrorInfo(0, earlier.Get()), S_OK);
  EXPECT_EQ(Prefix(u"").first, E_FAIL);
  EXPECT_EQ(Prefix(u"#Corvanteq#Odd").first, E_NOINTERFACE);
  EXPECT_EQ(mapper_->get_DrivePrefix(nullptr), E_POINTER);
  EXPECT_EQ(mapper_->put_DrivePrefix(nullptr), E_NOTIMPL);
  ComPtr<IErrorInfo> now;
  // GetErrorInfo hands over the thread's record and clears it, so it can be read just once.
  ASSERT_EQ(GetErrorInfo(0, now.GetAddressOf()), S_OK);
  EXPECT_EQ(now.Get(), earlier.Get());
}

TEST_F(DriveMapperTest, AManagerFailureOfTheInterfaceFacilityIsPublishedUnderTheMappersScope) {
  // Unlike the failures in the test above, this code comes from the manager and belongs to the
  // interface facility, so a record is expected.
  EXPECT_EQ(Prefix(u"#Corvanteq#Unknown").first, ManagerDouble::kUnknownContext);
  ComPtr<IErrorInfo> record;
  ASSERT_EQ(GetErrorInfo(0, record.GetAddressOf()), S_OK);
  ASSERT_TRUE(record);
  GUID iid = GUID_NULL;
  ASSERT_EQ(record->GetGUID(&iid), S_OK);
  // The interface and the source name are those of the mapper's own call scope, so a client sees
  // the member it called and not the manager behind it.
  EXPECT_EQ(iid, IID_DIQXKVODriveMapper);
  UniqueBstr source;
  ASSERT_EQ(record->GetSource(source.put()), S_OK);
  EXPECT_EQ(source.view(), u"get_DrivePrefix");
}

}  // namespace
}  // namespace ctxmgr
