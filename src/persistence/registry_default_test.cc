// Registry defaults from a data file, on a store of their own: entry lines in both root
// notations and both value types, the first failing entry ending the work, the item rules of the
// line form, and "SameAs".
#include "persistence/registry_default.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "platform/profile/temporary_folder_for_tests.h"
#include "platform/registry/registry.h"
#include "platform/registry/test_store.h"
#include "platform/registry/unique_key.h"
#include "platform/text/utf.h"

namespace ctxmgr {
namespace {

constexpr char16_t kSection[] = u".ProductClass.RegistryDefaults";

struct Stored {
  DWORD type;
  std::u16string text;  // REG_SZ
  DWORD number;         // REG_DWORD
};

class RegistryDefaultTest : public registry::TemporaryStore {
 protected:
  LONG Apply(const std::string& data_file_text) {
    folder_.Write("class.ini", data_file_text);
    return ApplyRegistryDefaults(text::Utf8ToUtf16(folder_.File("class.ini")), kSection);
  }

  static std::optional<Stored> Read(HKEY root, const char16_t* path, const char16_t* name) {
    registry::UniqueKey key;
    if (RegOpenKeyExW(root, path, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return std::nullopt;
    BYTE data[512] = {};
    DWORD type = 0, bytes = sizeof data;
    if (RegQueryValueExW(key.get(), name, nullptr, &type, data, &bytes) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    Stored stored{type, {}, 0};
    if (type == REG_SZ) {
      stored.text.assign(reinterpret_cast<const char16_t*>(data), bytes / 2);
      if (!stored.text.empty() && stored.text.back() == u'\0') stored.text.pop_back();
    } else if (type == REG_DWORD && bytes == 4) {
      std::memcpy(&stored.number, data, 4);
    }
    return stored;
  }
  static std::optional<std::u16string> Text(HKEY root, const char16_t* path, const char16_t* name) {
    const auto stored = Read(root, path, name);
    if (!stored || stored->type != REG_SZ) return std::nullopt;
    return stored->text;
  }
  static std::optional<DWORD> Number(HKEY root, const char16_t* path, const char16_t* name) {
    const auto stored = Read(root, path, name);
    if (!stored || stored->type != REG_DWORD) return std::nullopt;
    return stored->number;
  }

  profile::TemporaryFolder folder_;
};

TEST_F(RegistryDefaultTest, WritesEachEntryInBothRootNotationsAndBothTypes) {
  EXPECT_EQ(Apply("[.ProductClass.RegistryDefaults]\nCount=3\n"
                  "0=0x80000002,Software\\Maker\\Camera,Mode,1,automatic\n"
                  "1=-2147483647,Software\\Maker\\Camera\\Options,Retries,4,3\n"
                  "2=-2147483646,Software\\Maker\\Camera,Speed,4,42\n"),
            3);
  EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, u"Software\\Maker\\Camera", u"Mode"), u"automatic");
  EXPECT_EQ(Number(HKEY_CURRENT_USER, u"Software\\Maker\\Camera\\Options", u"Retries"), 3u);
  // 0x80000002 and -2147483646 name the same root.
  EXPECT_EQ(Number(HKEY_LOCAL_MACHINE, u"Software\\Maker\\Camera", u"Speed"), 42u);
}

TEST_F(RegistryDefaultTest, DwordDataIsReadAsADecimalNumber) {
  const struct {
    const char* data;
    DWORD number;
  } kCases[] = {
      {"42", 42},    {"0x2A", 0}, {"  -7", 0xFFFFFFF9u},
      {"12abc", 12}, {"abc", 0},  {"99999999999", 0x7FFFFFFFu},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.data);
    EXPECT_EQ(Apply(std::string("[.ProductClass.RegistryDefaults]\nCount=1\n0=0x80000002,S,N,4,") +
                    c.data + "\n"),
              1);
    EXPECT_EQ(Number(HKEY_LOCAL_MACHINE, u"S", u"N"), c.number);
  }
}

TEST_F(RegistryDefaultTest, DataItemsFollowTheLineRules) {
  const struct {
    const char* data;
    const char16_t* written;
  } kCases[] = {
      {"first,second", u"first"},
      {"cut ; here", u"cut"},
      {"\"kept;inside\"", u"\"kept;inside\""},
      {"  blanks  ", u"blanks"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.data);
    EXPECT_EQ(Apply(std::string("[.ProductClass.RegistryDefaults]\nCount=1\n0=0x80000002,S,N,1,") +
                    c.data + "\n"),
              1);
    EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, u"S", u"N"), c.written);
  }
}

TEST_F(RegistryDefaultTest, TheFirstEntryThatCannotBeReadOrWrittenEndsTheWork) {
  // Each bad line stands second, between two good ones: the first is applied and the third not.
  const char* kBadLines[] = {
      "",                                   // missing
      "1=\n",                               // empty
      "1=0x80000002,S,Second\n",            // the line ends after the value name: no data
      "1=0x80000002,S,Second,1,\n",         // empty data
      "1=0x80000002,S,,1,data\n",           // empty value name
      "1=0,S,Second,1,data\n",              // no root
      "1=7,S,Second,1,data\n",              // not a root
      "1=0x80000002,S,Second,,data\n",      // empty type
      "1=0x80000002,S,Second,text,data\n",  // a type that is not a number
      "1=0x80000002,S,Second,2,data\n",     // neither REG_SZ nor REG_DWORD
  };
  for (const char* bad : kBadLines) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(Apply(std::string("[.ProductClass.RegistryDefaults]\nCount=3\n"
                                "0=0x80000002,S,First,1,one\n") +
                    bad + "2=0x80000002,S,Third,1,three\n"),
              1);
    EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, u"S", u"First"), u"one");
    EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, u"S", u"Second"), std::nullopt);
    EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, u"S", u"Third"), std::nullopt);
  }
  // Count=2 with only the line 0.
  EXPECT_EQ(Apply("[.ProductClass.RegistryDefaults]\nCount=2\n0=0x80000002,S,Only,1,x\n"), 1);
}

TEST_F(RegistryDefaultTest, CountComesFromTheSectionItselfAndLinesFromItsSameAs) {
  // "SameAs" without a Count applies nothing, whatever the other section holds.
  EXPECT_EQ(Apply("[.ProductClass.RegistryDefaults]\nSameAs=Shared\n"
                  "[Shared]\nCount=1\n0=0x80000002,S,FromShared,1,x\n"),
            0);
  EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, u"S", u"FromShared"), std::nullopt);
  EXPECT_EQ(Apply("[.ProductClass.RegistryDefaults]\nSameAs=Shared\nCount=1\n"
                  "0=0x80000002,S,Own,1,own\n"
                  "[Shared]\n0=0x80000002,S,FromShared,1,x\n"),
            1);
  EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, u"S", u"FromShared"), u"x");
  EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, u"S", u"Own"), std::nullopt);
}

TEST_F(RegistryDefaultTest, NoFileNoSectionOrAForeignFileAppliesNothing) {
  EXPECT_EQ(ApplyRegistryDefaults(text::Utf8ToUtf16(folder_.File("missing.ini")), kSection), 0);
  EXPECT_EQ(ApplyRegistryDefaults(u"", kSection), 0);
  EXPECT_EQ(Apply("[Other]\nCount=1\n0=0x80000002,S,N,1,x\n"), 0);
  EXPECT_EQ(Apply(std::string("\x7f\x45LF\0\x01\x02\n[.ProductClass.RegistryDefaults\n", 20)), 0);
  EXPECT_FALSE(Read(HKEY_LOCAL_MACHINE, u"S", u"N").has_value());
}

}  // namespace
}  // namespace ctxmgr
