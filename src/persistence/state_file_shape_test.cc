// The field tables and section names as a whole-tree save uses them: a manager, its collection
// of descriptions, each description and its strings, saved the way their IniSave goes (keys,
// then the collection's "Name" and "Count", each element, and the final "Count"), give the state
// file of the system's documentation byte for byte, and load back into the same records.
#include <gtest/gtest.h>

#include <vector>

#include "persistence/ini_line_form.h"
#include "persistence/ini_section_form.h"
#include "persistence/section_name.h"
#include "platform/profile/profile.h"
#include "platform/profile/temporary_folder_for_tests.h"
#include "platform/text/utf.h"
#include "resources/string_table.h"

namespace ctxmgr::persistence {
namespace {

struct StringRecord {
  std::u16string name;
  LONG id = 0, dynamic = 0, root = 0;
  std::u16string path, key, value;
};
struct DescriptionRecord {
  std::u16string name = u"ContextDescription";
  std::u16string context_id;
  std::vector<StringRecord> strings;
};
struct ManagerRecord {
  std::u16string name = u"ContextManager";
  std::vector<DescriptionRecord> descriptions;
};

constexpr IniFieldDesc kManagerFields[] = {IniStringField<&ManagerRecord::name>(1002)};
constexpr IniFieldDesc kDescriptionFields[] = {
    IniStringField<&DescriptionRecord::name>(1002),
    IniStringField<&DescriptionRecord::context_id>(1008)};
constexpr IniFieldDesc kStringFields[] = {
    IniStringField<&StringRecord::name>(1002),    IniNumberField<&StringRecord::id>(1011),
    IniNumberField<&StringRecord::dynamic>(1013), IniNumberField<&StringRecord::root>(1012),
    IniStringField<&StringRecord::path>(1014),    IniStringField<&StringRecord::key>(1015),
    IniStringField<&StringRecord::value>(1016)};

void WriteKey(const std::string& section, const char* key, const std::string& value,
              std::u16string_view file) {
  const std::string name = text::Utf16ToUtf8(file);
  ASSERT_TRUE(WritePrivateProfileStringA(section.c_str(), key, value.c_str(), name.c_str()));
}

// A collection's save: "Name", "Count" = 0, each element, the final "Count".
template <class Element, class SaveElement>
HRESULT SaveCollection(const std::vector<Element>& elements, const char16_t* own_name,
                       const std::string& parent, std::u16string_view file, SaveElement save) {
  const std::u16string prefix = text::Utf8ToUtf16(parent);
  const std::string section = ComposeSectionName(prefix, own_name);
  WriteKey(section, "Name", text::Utf16ToUtf8(own_name), file);
  WriteKey(section, "Count", "0", file);
  HRESULT hr = S_OK;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    hr = save(elements[i], text::Utf8ToUtf16(section), static_cast<LONG>(i));
  }
  WriteKey(section, "Count", std::to_string(elements.size()), file);
  return hr;
}

HRESULT SaveManager(const ManagerRecord& manager, std::u16string_view file) {
  return SaveIniSection(
      &manager, kManagerFields, u"ContextManager", u"", -1, file,
      [&](LONG, const std::string& section, std::u16string_view name) {
        return SaveCollection(
            manager.descriptions, u"ContextDescriptions", section, name,
            [&](const DescriptionRecord& description, const std::u16string& prefix, LONG index) {
              return SaveIniSection(
                  &description, kDescriptionFields, u"ContextDescription", prefix, index, name,
                  [&](LONG, const std::string& own, std::u16string_view) {
                    return SaveCollection(
                        description.strings, u"ContextStrings", own, name,
                        [&](const StringRecord& string, const std::u16string& strings, LONG n) {
                          return SaveIniLine(&string, kStringFields, strings, n, name);
                        });
                  });
            });
      });
}

HRESULT LoadManager(ManagerRecord& manager, std::u16string_view file) {
  const std::string name = text::Utf16ToUtf8(file);
  return LoadIniSection(
      &manager, kManagerFields, u"ContextManager", u"", -1, file,
      [&](LONG, const std::string& section, std::u16string_view) {
        const std::string descriptions = section + ".ContextDescriptions";
        const UINT count = GetPrivateProfileIntA(descriptions.c_str(), "Count", 0, name.c_str());
        manager.descriptions.assign(count, DescriptionRecord{});
        for (UINT i = 0; i < count; ++i) {
          DescriptionRecord& description = manager.descriptions[i];
          const HRESULT hr = LoadIniSection(
              &description, kDescriptionFields, u"ContextDescription",
              text::Utf8ToUtf16(descriptions), static_cast<LONG>(i), file,
              [&](LONG, const std::string& own, std::u16string_view) {
                const std::string strings = own + ".ContextStrings";
                const UINT lines = GetPrivateProfileIntA(strings.c_str(), "Count", 0, name.c_str());
                description.strings.assign(lines, StringRecord{});
                for (UINT n = 0; n < lines; ++n) {
                  const HRESULT line =
                      LoadIniLine(&description.strings[n], kStringFields,
                                  text::Utf8ToUtf16(strings), static_cast<LONG>(n), file);
                  if (FAILED(line)) return line;
                }
                return S_OK;
              });
          if (FAILED(hr)) return hr;
        }
        return S_OK;
      });
}

constexpr char kExample[] = R"([.ContextManager]
Name=ContextManager

[.ContextManager.ContextDescriptions]
Name=ContextDescriptions
Count=1

[.ContextManager.ContextDescriptions.ContextDescription:0]
Name=ContextDescription
ContextID=#Maker#Camera#Cam01

[.ContextManager.ContextDescriptions.ContextDescription:0.ContextStrings]
Name=ContextStrings
Count=2
0=Album,5,0,0,,,Holiday pictures
1=Outbox,6,1,-2147483646,Software\Maker\Camera,Outbox,C:\Outbox
)";

TEST(StateFileShape, TheDocumentedExampleComesOutByteForByteAndLoadsBack) {
  profile::TemporaryFolder folder;
  const std::string path = folder.File("state.ini");
  const std::u16string file = text::Utf8ToUtf16(path);
  ManagerRecord manager;
  DescriptionRecord camera;
  camera.context_id = u"#Maker#Camera#Cam01";
  camera.strings = {
      {u"Album", 5, 0, 0, u"", u"", u"Holiday pictures"},
      {u"Outbox", 6, 1, -2147483646, u"Software\\Maker\\Camera", u"Outbox", u"C:\\Outbox"}};
  manager.descriptions.push_back(camera);
  ASSERT_EQ(SaveManager(manager, file), S_OK);
  EXPECT_EQ(folder.Read("state.ini"), kExample);

  ManagerRecord loaded;
  loaded.name = u"other";
  ASSERT_EQ(LoadManager(loaded, file), S_OK);
  EXPECT_EQ(loaded.name, u"ContextManager");
  ASSERT_EQ(loaded.descriptions.size(), 1u);
  EXPECT_EQ(loaded.descriptions[0].context_id, u"#Maker#Camera#Cam01");
  ASSERT_EQ(loaded.descriptions[0].strings.size(), 2u);
  const StringRecord& outbox = loaded.descriptions[0].strings[1];
  EXPECT_EQ(outbox.name, u"Outbox");
  EXPECT_EQ(outbox.root, -2147483646);
  EXPECT_EQ(outbox.path, u"Software\\Maker\\Camera");
  EXPECT_EQ(outbox.value, u"C:\\Outbox");

  // Saving again over the same file changes nothing.
  ASSERT_EQ(SaveManager(loaded, file), S_OK);
  EXPECT_EQ(folder.Read("state.ini"), kExample);
}

}  // namespace
}  // namespace ctxmgr::persistence
