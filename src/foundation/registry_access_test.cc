/*
 * Runs the registry operations against a temporary store in both forms, and checks the version
 * table that chooses between them. The version under test sits in one namespace-level variable,
 * which a plain function hands to the platform version source while a scope object is alive. The
 * parameterized fixture sets up the store, then opens such a scope for its parameter, so the same
 * test bodies run once as version 10.0 and once as 4.0. The remaining tests open their own scopes.
 */
#include "foundation/registry_access.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/registry/test_store.h"

namespace ctxmgr {
namespace {

// The version source is a bare function pointer and cannot capture, so its answer has to live
// outside it; a test may change the value while a scope is open.
DWORD version = 0;
DWORD InjectedVersion() { return version; }

// Scopes must not overlap: the destructor puts back the built-in source, not the one that was set
// before, so an inner scope would end the outer one's effect.
class InjectedVersionScope {
 public:
  explicit InjectedVersionScope(DWORD v) {
    version = v;
    foundation::SetPlatformVersionSource(&InjectedVersion);
  }
  ~InjectedVersionScope() { foundation::SetPlatformVersionSource(nullptr); }
};

// Nothing is masked, so both parts must stay below 256: Version(4, 10) is 4 | 0xA00 = 0xA04, while
// a larger major would spill into the minor byte.
constexpr DWORD Version(DWORD major, DWORD minor) { return major | (minor << 8); }

// The rows 3.94 and 3.95 sit on either side of the minor-version limit. Each row is checked twice,
// against the table directly and through the injected source.
TEST(UseAnsiRegistry, FollowsThePlatformVersionTable) {
  struct Case {
    DWORD version;
    bool ansi;
  } cases[] = {
      {Version(4, 0), true},   {Version(4, 10), true},
      {Version(4, 90), true},  {Version(3, 95), true},
      {Version(3, 99), true},  {Version(3, 51), false},
      {Version(3, 94), false}, {Version(5, 0), false},
      {Version(5, 1), false},  {Version(6, 0), false},
      {Version(10, 0), false}, {Version(4, 0) | 0x80000000u, true},  // the high bits play no part
  };
  for (const auto& c : cases) {
    EXPECT_EQ(foundation::UseAnsiRegistryForVersion(c.version), c.ansi) << std::hex << c.version;
    InjectedVersionScope scope(c.version);
    EXPECT_EQ(UseAnsiRegistry(), c.ansi) << std::hex << c.version;
  }
}

TEST(UseAnsiRegistry, ThisPlatformUsesTheWideForms) {
  EXPECT_EQ(foundation::PlatformVersion() & 0xFF, 10u);
  EXPECT_FALSE(UseAnsiRegistry());
  {
    InjectedVersionScope scope(Version(4, 0));
    EXPECT_TRUE(UseAnsiRegistry());
    version = Version(5, 0);  // asked afresh on every call
    EXPECT_FALSE(UseAnsiRegistry());
  }
  // The scope has ended, so the built-in version answers again.
  EXPECT_FALSE(UseAnsiRegistry());
}

// Every operation, in the wide and in the 8-bit form.
class RegistryAccessTest : public registry::TemporaryStore,
                           public ::testing::WithParamInterface<DWORD> {
 protected:
  // The base set-up runs before the version is injected, and TearDown goes in reverse, so the
  // store's own steps run under the built-in version.
  void SetUp() override {
    registry::TemporaryStore::SetUp();
    scope_.emplace(GetParam());
  }
  void TearDown() override {
    scope_.reset();
    registry::TemporaryStore::TearDown();
  }
  // Optional so that the scope can start in SetUp and end in TearDown rather than last as long as
  // the fixture object.
  std::optional<InjectedVersionScope> scope_;
};

TEST_P(RegistryAccessTest, CreatesOpensSetsAndQueries) {
  registry::UniqueKey key;
  DWORD disposition = 0;
  ASSERT_EQ(CreateRegKey(HKEY_LOCAL_MACHINE, u"Software\\T\u00e4st\\Deep", 0, nullptr, 0, KEY_WRITE,
                         nullptr, key.put(), &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  // Eight UTF-16 units, the last two a surrogate pair, so 18 bytes with the terminator; the 8-bit
  // form has to bring all of them back too.
  const std::u16string text = u"Gr\u00fc\u00dfe \U0001F600";
  ASSERT_EQ(SetRegValue(key.get(), u"Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>((text.size() + 1) * 2)),
            ERROR_SUCCESS);
  const DWORD number = 0x12345678;
  ASSERT_EQ(
      SetRegValue(key.get(), u"Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4),
      ERROR_SUCCESS);
  key.reset();

  // The same call on an existing key opens it and keeps its values, which the queries below read.
  ASSERT_EQ(CreateRegKey(HKEY_LOCAL_MACHINE, u"Software\\T\u00e4st\\Deep", 0, nullptr, 0, KEY_WRITE,
                         nullptr, key.put(), &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  // The other spelling differs in the case of a non-ASCII letter as well, so the lookup must fold
  // more than A to Z.
  ASSERT_EQ(OpenRegKey(HKEY_LOCAL_MACHINE, u"software\\T\u00c4ST\\deep", 0, KEY_READ, key.put()),
            ERROR_SUCCESS);

  char16_t buffer[64] = {};
  DWORD bytes = sizeof buffer;
  DWORD type = 0;
  ASSERT_EQ(
      QueryRegValue(key.get(), u"Text", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes),
      ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(std::u16string(buffer), text);

  DWORD read = 0;
  // The size goes in as the buffer's capacity and comes back as the data's length, so it is set
  // again before each query.
  bytes = sizeof read;
  ASSERT_EQ(
      QueryRegValue(key.get(), u"Number", nullptr, &type, reinterpret_cast<BYTE*>(&read), &bytes),
      ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(read, number);

  bytes = 0;  // size only
  // The null data pointer makes this a size query, which succeeds.
  EXPECT_EQ(QueryRegValue(key.get(), u"Text", nullptr, nullptr, nullptr, &bytes), ERROR_SUCCESS);
  EXPECT_GT(bytes, 0u);

  // What the wide form stored reads the same through the platform's own wide call.
  char16_t wide[64] = {};
  bytes = sizeof wide;
  // The injected version has no part in this direct call, so the 8-bit run also shows that its
  // text was stored as 18 bytes of UTF-16.
  ASSERT_EQ(
      RegQueryValueExW(key.get(), u"Text", nullptr, nullptr, reinterpret_cast<BYTE*>(wide), &bytes),
      ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(wide), text);
  EXPECT_EQ(bytes, (text.size() + 1) * 2);
}

TEST_P(RegistryAccessTest, PassesFailuresThroughAndBoundsTheCopy) {
  registry::UniqueKey key;
  EXPECT_EQ(OpenRegKey(HKEY_LOCAL_MACHINE, u"Software\\Missing", 0, KEY_READ, key.put()),
            ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(CreateRegKey(HKEY_LOCAL_MACHINE, u"Software\\K", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                         key.put(), nullptr),
            ERROR_SUCCESS);
  char16_t buffer[8];
  std::fill(std::begin(buffer), std::end(buffer), u'x');
  DWORD bytes = sizeof buffer;
  EXPECT_EQ(
      QueryRegValue(key.get(), u"None", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &bytes),
      ERROR_FILE_NOT_FOUND);

  const std::u16string text = u"abcdefghij";  // 22 bytes with the terminator
  ASSERT_EQ(SetRegValue(key.get(), u"Long", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>((text.size() + 1) * 2)),
            ERROR_SUCCESS);
  // The capacity is 16 bytes, 8 units of 2, against the 22 stored.
  bytes = sizeof buffer;
  EXPECT_EQ(
      QueryRegValue(key.get(), u"Long", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &bytes),
      ERROR_MORE_DATA);
  // Both forms must report the wide size here, unlike the query with 0 bytes of room in the next
  // test.
  EXPECT_EQ(bytes, 22u);
  for (char16_t c : buffer) EXPECT_NE(c, u'j') << "nothing is written past the caller's buffer";
}

// A buffer of 0 bytes is a buffer too small, never a size query: ERROR_MORE_DATA with the size
// the form's query needs (the 8-bit form passes back its 8-bit count), and nothing written.
TEST_P(RegistryAccessTest, ABufferOfNoBytesIsToldTheSizeItNeeds) {
  const bool eight_bit = GetParam() == Version(4, 0);
  registry::UniqueKey key;
  ASSERT_EQ(CreateRegKey(HKEY_LOCAL_MACHINE, u"Software\\Z", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                         key.put(), nullptr),
            ERROR_SUCCESS);
  const std::u16string text = u"abc";
  ASSERT_EQ(
      SetRegValue(key.get(), u"Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), 8),
      ERROR_SUCCESS);
  const DWORD number = 7;
  ASSERT_EQ(
      SetRegValue(key.get(), u"Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4),
      ERROR_SUCCESS);
  ASSERT_EQ(SetRegValue(key.get(), u"Empty", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
  // "abc" with its terminator takes 8 bytes in the wide form and 4 in the 8-bit form; a number
  // takes 4 in both, and an empty value fits into no bytes, so it succeeds.
  struct Case {
    const char16_t* name;
    LSTATUS status;
    DWORD bytes;
    DWORD type;
  } cases[] = {
      {u"Text", ERROR_MORE_DATA, eight_bit ? 4u : 8u, REG_SZ},
      {u"Number", ERROR_MORE_DATA, 4, REG_DWORD},
      {u"Empty", ERROR_SUCCESS, 0, REG_BINARY},
  };
  for (const auto& c : cases) {
    BYTE untouched[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    // The type starts at 0, which no row expects, so it must be filled in even when the data does
    // not fit.
    DWORD bytes = 0, type = 0;
    EXPECT_EQ(QueryRegValue(key.get(), c.name, nullptr, &type, untouched, &bytes), c.status);
    EXPECT_EQ(bytes, c.bytes);
    EXPECT_EQ(type, c.type);
    for (BYTE b : untouched) EXPECT_EQ(b, 0xAA);
  }
}

INSTANTIATE_TEST_SUITE_P(WideAndEightBit, RegistryAccessTest,
                         ::testing::Values(Version(10, 0), Version(4, 0)),
                         [](const ::testing::TestParamInfo<DWORD>& platform) {
                           return platform.param == Version(4, 0) ? "EightBit" : "Wide";
                         });

}  // namespace
}  // namespace ctxmgr
