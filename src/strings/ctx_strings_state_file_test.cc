// The string collection and its strings in the state file: the collection's "Name" and "Count"
// around one line per string, loading that replaces the strings, "SameAs", a Count that does not
// match the lines, a string with a location that writes its value to the registry as it loads,
// and the failures a caller can meet.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "descriptions/framework/collection_base.h"
#include "platform/object/com_object.h"
#include "platform/profile/temporary_folder_for_tests.h"
#include "platform/text/utf.h"
#include "strings/ctx_strings.h"
#include "strings/strings_fixture.h"

namespace ctxmgr {
namespace {

// Saves and loads collections through their storage interface, using files in a temporary folder.
// The defaults, an empty prefix and index -1, lead to the section [.ContextStrings].
class StringsStateFileTest : public RegistryTest {
 protected:
  std::u16string File(const std::string& name) const {
    return text::Utf8ToUtf16(folder_.File(name));
  }
  HRESULT Save(DIQXKVOCtxStrings* c, const std::string& name, const char16_t* prefix = u"",
               LONG index = -1) {
    // The temporary strings made by Bstr live until the end of the full expression, so the raw
    // pointers stay valid for the whole call.
    return StorageOf(c)->IniSave(Bstr(File(name)).get(), Bstr(prefix).get(), index);
  }
  HRESULT Load(DIQXKVOCtxStrings* c, const std::string& name, const char16_t* prefix = u"",
               LONG index = -1) {
    return StorageOf(c)->IniLoad(Bstr(File(name)).get(), Bstr(prefix).get(), index);
  }
  static ComPtr<IQXKVOPropStorage> StorageOf(DIQXKVOCtxStrings* c) {
    ComPtr<IQXKVOPropStorage> storage;
    // The helpers that return a value use EXPECT, since a gtest ASSERT can only leave a function
    // returning void. Rename returns void and can stop at once.
    EXPECT_EQ(ComPtr<DIQXKVOCtxStrings>(c).As(&storage), S_OK);
    return storage;
  }
  static std::u16string CollectionName(DIQXKVOCtxStrings* c) {
    ComPtr<IQXKVONamedObject> named;
    EXPECT_EQ(ComPtr<DIQXKVOCtxStrings>(c).As(&named), S_OK);
    object::UniqueBstr name;
    EXPECT_EQ(named->GetName(name.put()), S_OK);
    return std::u16string(name.view());
  }
  static void Rename(DIQXKVOCtxStrings* c, const char16_t* name) {
    ComPtr<IQXKVONamedObject> named;
    ASSERT_EQ(ComPtr<DIQXKVOCtxStrings>(c).As(&named), S_OK);
    ASSERT_EQ(named->SetName(Bstr(name).get()), S_OK);
  }
  // Name, ID, IsDynamic, RegRoot, RegPath, RegKeyName and Value of each string, comma-joined.
  static std::vector<std::u16string> Rows(DIQXKVOCtxStrings* c) {
    std::vector<std::u16string> rows;
    // Items are counted from 1, while the lines in the file are numbered from 0: item 1 is the
    // line "0=".
    for (LONG i = 1; i <= CountOf(c); ++i) {
      ComPtr<DIQXKVOCtxString> s = ItemOf(c, i);
      LONG dynamic = 0, root = 0;
      object::UniqueBstr path, key;
      EXPECT_EQ(s->get_IsDynamic(&dynamic), S_OK);
      EXPECT_EQ(s->get_RegRoot(&root), S_OK);
      EXPECT_EQ(s->get_RegPath(path.put()), S_OK);
      EXPECT_EQ(s->get_RegKeyName(key.put()), S_OK);
      // A row has the field order of a line in the file, for example "Album,5,0,0,,,Holiday
      // pictures", so expected rows can be compared with the lines by eye. A line break inside a
      // value stays a line break here.
      rows.push_back(NameOf(s.Get()) + u"," + text::Utf8ToUtf16(std::to_string(IdOf(s.Get()))) +
                     u"," + text::Utf8ToUtf16(std::to_string(dynamic)) + u"," +
                     text::Utf8ToUtf16(std::to_string(root)) + u"," + std::u16string(path.view()) +
                     u"," + std::u16string(key.view()) + u"," + ValueOf(s.Get()));
    }
    return rows;
  }

  profile::TemporaryFolder folder_;
};

// The three strings cover a static one, one with a registry location and one whose value has a
// line break. The break is saved as the byte A6, which keeps the string on one line, and comes
// back as a break on loading. HKEY_LOCAL_MACHINE, 0x80000002, is written as the signed number
// -2147483646.
TEST_F(StringsStateFileTest, SavesNameCountAndOneLinePerStringAndLoadsThemBack) {
  ComPtr<DIQXKVOCtxStrings> saved = NewCollection();
  AddStatic(saved.Get(), u"Album", 5, u"Holiday pictures");
  ASSERT_EQ(saved->Add(Bstr(u"Outbox").get(), 6, 1, kHklm, Bstr(u"Software\\Maker\\Camera").get(),
                       Bstr(u"Outbox").get(), Bstr(u"C:\\Outbox").get(), TRUE, nullptr),
            S_OK);
  AddStatic(saved.Get(), u"Note", 0, u"two\nlines");
  Rename(saved.Get(), u"Camera strings");

  ASSERT_EQ(Save(saved.Get(), "strings.ini", u".ProductClass"), S_OK);
  EXPECT_EQ(folder_.Read("strings.ini"),
            "[.ProductClass.ContextStrings]\n"
            "Name=Camera strings\n"
            "Count=3\n"
            "0=Album,5,0,0,,,Holiday pictures\n"
            "1=Outbox,6,1,-2147483646,Software\\Maker\\Camera,Outbox,C:\\Outbox\n"
            "2=Note,0,0,0,,,two\xA6lines\n");

  ComPtr<DIQXKVOCtxStrings> loaded = NewCollection();
  // This string must be gone after the load; if loading appended instead, the rows compared below
  // would differ.
  AddStatic(loaded.Get(), u"replaced", 1, u"by the load");
  ASSERT_EQ(Load(loaded.Get(), "strings.ini", u".ProductClass"), S_OK);
  EXPECT_EQ(CollectionName(loaded.Get()), u"Camera strings");
  EXPECT_EQ(Rows(loaded.Get()), Rows(saved.Get()));

  // Saving what was loaded gives the same file.
  const std::string first = folder_.Read("strings.ini");
  // The save goes into a file that already has this section, so equal contents also show that the
  // section is replaced and not written twice.
  ASSERT_EQ(Save(loaded.Get(), "strings.ini", u".ProductClass"), S_OK);
  EXPECT_EQ(folder_.Read("strings.ini"), first);
}

// An empty prefix still leaves the dot before the name, whereas "^" drops both prefix and dot.
// Index -1 adds nothing, and index 3 is appended as ":3".
TEST_F(StringsStateFileTest, SectionNamesFollowThePrefixAndTheIndex) {
  const struct {
    const char16_t* prefix;
    LONG index;
    const char* section;
  } kCases[] = {
      {u"", -1, "[.ContextStrings]"},
      {u"^", -1, "[ContextStrings]"},
      {u"A.B", -1, "[A.B.ContextStrings]"},
      {u"A", 3, "[A.ContextStrings:3]"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.section);
    ComPtr<DIQXKVOCtxStrings> strings = NewCollection();
    AddStatic(strings.Get(), u"a", 1, u"x");
    ASSERT_EQ(Save(strings.Get(), "s.ini", c.prefix, c.index), S_OK);
    EXPECT_EQ(folder_.Read("s.ini"),
              std::string(c.section) + "\nName=ContextStrings\nCount=1\n0=a,1,0,0,,,x\n");
    // The whole file is compared, so a section from the previous round must not be left in it.
    std::remove(folder_.File("s.ini").c_str());
  }
}

TEST_F(StringsStateFileTest, ASameAsSectionGivesNameCountAndLines) {
  folder_.Write("s.ini",
                "[P.ContextStrings]\nSameAs=Shared\nCount=9\n"
                "[Shared]\nName=shared\nCount=1\n0=from shared,3,0,0,,,yes\n");
  ComPtr<DIQXKVOCtxStrings> strings = NewCollection();
  ASSERT_EQ(Load(strings.Get(), "s.ini", u"P"), S_OK);
  EXPECT_EQ(CollectionName(strings.Get()), u"shared");
  EXPECT_EQ(Rows(strings.Get()), std::vector<std::u16string>{u"from shared,3,0,0,,,yes"});
}

TEST_F(StringsStateFileTest, ACountThatDoesNotMatchTheLines) {
  folder_.Write("s.ini", "[.ContextStrings]\nCount=3\n0=a,1,0,0,,,x\n1=b,2,0,0,,,y\n");
  ComPtr<DIQXKVOCtxStrings> strings = NewCollection();
  // More than the lines: the load fails at the first missing one; those before it stay.
  EXPECT_EQ(Load(strings.Get(), "s.ini"), E_FAIL);
  EXPECT_EQ(Rows(strings.Get()), (std::vector<std::u16string>{u"a,1,0,0,,,x", u"b,2,0,0,,,y"}));
  // A name that the file does not give keeps the collection's own.
  EXPECT_EQ(CollectionName(strings.Get()), u"ContextStrings");

  // Fewer: only the first Count lines.
  folder_.Write("s.ini", "[.ContextStrings]\nCount=1\n0=a,1,0,0,,,x\n1=b,2,0,0,,,y\n");
  EXPECT_EQ(Load(strings.Get(), "s.ini"), S_OK);
  // The same collection is loaded again, so this also shows that the two strings from the failed
  // load were replaced.
  EXPECT_EQ(Rows(strings.Get()), std::vector<std::u16string>{u"a,1,0,0,,,x"});

  // A count far beyond the file stops at the first missing line, at once.
  folder_.Write("s.ini", "[.ContextStrings]\nCount=2147483647\n0=a,1,0,0,,,x\n");
  EXPECT_EQ(Load(strings.Get(), "s.ini"), E_FAIL);
  // The one line present is kept, and nothing is reserved or tried for the other 2147483646.
  EXPECT_EQ(CountOf(strings.Get()), 1);

  // No file, a negative or an unreadable count: an empty collection.
  for (const char* text : {"", "[.ContextStrings]\nCount=-4\n0=a,1,0,0,,,x\n",
                           "[.ContextStrings]\nCount=many\n0=a,1,0,0,,,x\n"}) {
    folder_.Write("s.ini", text);
    // An old string is put in for each round, since a count of 0 afterwards proves something only
    // if the collection was not empty before.
    AddStatic(strings.Get(), u"old", 1, u"old");
    // Unlike a count that is too high, a count that gives no strings is a success.
    EXPECT_EQ(Load(strings.Get(), "s.ini"), S_OK);
    EXPECT_EQ(CountOf(strings.Get()), 0) << text;
  }
}

TEST_F(StringsStateFileTest, AStringWithALocationWritesItsValueToTheRegistryAsItLoads) {
  folder_.Write("s.ini",
                "[.ContextStrings]\nCount=2\n"
                "0=Outbox,7,1,-2147483647,Software\\Maker\\Camera,Outbox,C:\\Outbox\n"
                "1=Static,4,0,0,,,only here\n");
  ComPtr<DIQXKVOCtxStrings> strings = NewCollection();
  ASSERT_EQ(Load(strings.Get(), "s.ini"), S_OK);
  // The stored text joins ID, dynamic flag and value, so 7, 1 and C:\Outbox become
  // "7,1,C:\Outbox". The root -2147483647 in the line is HKEY_CURRENT_USER.
  EXPECT_EQ(Text(kHkcu, u"Software\\Maker\\Camera", u"Outbox"), u"7,1,C:\\Outbox");
  EXPECT_EQ(ValueOf(ItemOf(strings.Get(), 1).Get()), u"C:\\Outbox");
  // The key must appear under the root named in the line and not under the machine's.
  EXPECT_FALSE(KeyExists(kHklm, u"Software\\Maker\\Camera"));
}

TEST_F(StringsStateFileTest, StringLinesAreReadByTheLineRules) {
  // A comma ends an item, so the value stops there; a short line leaves the later fields as a
  // new string has them; references and comments in the value are resolved.
  folder_.Write(
      "s.ini", "[.ContextStrings]\nCount=3\n0=a,1,0,0,,,x,y\n1=short,9\n2=c,0,0,0,,,\"q;r\" ; c\n");
  ComPtr<DIQXKVOCtxStrings> strings = NewCollection();
  ASSERT_EQ(Load(strings.Get(), "s.ini"), S_OK);
  EXPECT_EQ(Rows(strings.Get()),
            (std::vector<std::u16string>{u"a,1,0,0,,,x", u"short,9,0,0,,,", u"c,0,0,0,,,\"q;r\""}));
}

TEST_F(StringsStateFileTest, AnEntryWithoutStorageEndsTheSaveWithItsFailure) {
  // The concrete class is created here because the test calls AddItem on it to place a variant
  // that is not a string.
  ComPtr<object::ComObject<CQXKVOCtxStrings>> strings;
  ASSERT_EQ(object::CreateObject<CQXKVOCtxStrings>(&strings), S_OK);
  AddStatic(strings.Get(), u"a", 1, u"x");
  object::UniqueVariant number = object::UniqueVariant::FromI4(5);
  ASSERT_EQ(strings->AddItem(*number.get()), S_OK);
  // This Add still works with the number in the list: Find stops at it with E_FAIL, which Add
  // takes as "not found", and so it appends a new string.
  AddStatic(strings.Get(), u"b", 2, u"y");
  EXPECT_EQ(Save(strings.Get(), "s.ini"), E_NOINTERFACE);
  // The save stops at the number, so "b" is not written. Count is 1, the lines actually written,
  // and not the 3 entries of the collection, which leaves a section that can be loaded.
  EXPECT_EQ(folder_.Read("s.ini"),
            "[.ContextStrings]\nName=ContextStrings\nCount=1\n0=a,1,0,0,,,x\n");
}

TEST_F(StringsStateFileTest, AFileThatCannotBeWrittenOrNamedFailsAndIsLeftAlone) {
  ComPtr<DIQXKVOCtxStrings> strings = NewCollection();
  AddStatic(strings.Get(), u"a", 1, u"x");
  EXPECT_EQ(StorageOf(strings.Get())->IniSave(Bstr(u"").get(), Bstr(u"").get(), -1), E_INVALIDARG);
  EXPECT_EQ(StorageOf(strings.Get())->IniLoad(nullptr, Bstr(u"").get(), -1), E_INVALIDARG);
  // The load without a file name is refused before the collection is emptied, so its string is
  // still there.
  EXPECT_EQ(CountOf(strings.Get()), 1);
  // The file name alone has 304 characters, 300 of them "n". It is refused as an argument, like an
  // empty name, while the names below are acceptable and fail only when the file is to be written.
  const std::u16string too_long = File(std::string(300, 'n') + ".ini");
  EXPECT_EQ(StorageOf(strings.Get())->IniSave(Bstr(too_long).get(), Bstr(u"").get(), -1),
            E_INVALIDARG);
  EXPECT_EQ(Save(strings.Get(), "missing/s.ini"), E_FAIL);
  // A pipe has no reader here, so the save must come back with a failure and not wait for one.
  ASSERT_EQ(mkfifo(folder_.File("fifo.ini").c_str(), 0600), 0);
  EXPECT_EQ(Save(strings.Get(), "fifo.ini"), E_FAIL);
  ASSERT_EQ(mkdir(folder_.File("folder.ini").c_str(), 0700), 0);
  EXPECT_EQ(Save(strings.Get(), "folder.ini"), E_FAIL);
}

// The steps the base calls around its work, seen through a collection that records them.
class RecordingStrings : public CQXKVOCtxStrings {
 public:
  // Public, so that the test can read the record and clear it between saving and loading.
  std::vector<std::string> calls;

  HRESULT OnBeginPersist() override { return Note("begin"); }
  HRESULT OnEndPersist() override { return Note("end"); }
  HRESULT OnBeforeLoadItem(CQXKVOCtxString* item) override {
    // A null item gets a text of its own, so a missing object would show up as a difference in the
    // record.
    return Note(item != nullptr ? "before item" : "before null");
  }
  HRESULT OnAfterLoadItem(CQXKVOCtxString* item) override {
    LONG id = 0;
    // The ID is read from the item itself, so "after item 2" shows that the line's fields were
    // already in the string when this step ran.
    item->get_ID(&id);
    return Note("after item " + std::to_string(id));
  }
  HRESULT OnBeforeLoad(BSTR file, BSTR prefix, LONG index) override {
    return Note("before load " + Arguments(file, prefix, index));
  }
  HRESULT OnBeforeSave(BSTR file, BSTR prefix, LONG index) override {
    return Note("before save " + Arguments(file, prefix, index));
  }
  HRESULT OnAfterLoad(BSTR file, BSTR prefix, LONG index) override {
    return Note("after load " + Arguments(file, prefix, index));
  }
  HRESULT OnAfterSave(BSTR file, BSTR prefix, LONG index) override {
    return Note("after save " + Arguments(file, prefix, index));
  }

 private:
  // A failing step changes nothing: the results are not looked at.
  HRESULT Note(const std::string& call) {
    calls.push_back(call);
    return E_FAIL;
  }
  static std::string Arguments(BSTR file, BSTR prefix, LONG index) {
    // The file is recorded only as present or not, since its path lies in a temporary folder. A
    // call with a file, prefix "P" and index 2 is noted as "1 P 2".
    return std::to_string(file != nullptr) + " " + text::Utf16ToUtf8(object::BstrView(prefix)) +
           " " + std::to_string(index);
  }
};

TEST_F(StringsStateFileTest, TheStepsRunAroundSavingAndLoadingInTheirOrder) {
  ComPtr<object::ComObject<RecordingStrings>> strings;
  ASSERT_EQ(object::CreateObject<RecordingStrings>(&strings), S_OK);
  AddStatic(strings.Get(), u"a", 1, u"x");
  AddStatic(strings.Get(), u"b", 2, u"y");
  ASSERT_EQ(Save(strings.Get(), "s.ini", u"P", 2), S_OK);
  // Saving has no steps for single items, although two strings are written; only loading calls the
  // item steps, one pair for each string.
  EXPECT_EQ(strings->calls,
            (std::vector<std::string>{"begin", "before save 1 P 2", "after save 1 P 2", "end"}));
  // Without this the record of the load would follow that of the save, and the comparison below
  // would fail.
  strings->calls.clear();
  ASSERT_EQ(Load(strings.Get(), "s.ini", u"P", 2), S_OK);
  EXPECT_EQ(strings->calls,
            (std::vector<std::string>{"begin", "before load 1 P 2", "before item", "after item 1",
                                      "before item", "after item 2", "after load 1 P 2", "end"}));
  // Each recorded step answered E_FAIL, yet both strings were loaded, so a step cannot stop the
  // work by failing.
  EXPECT_EQ(CountOf(strings.Get()), 2);
}

}  // namespace
}  // namespace ctxmgr
