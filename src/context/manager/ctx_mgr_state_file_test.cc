// The state file of a whole manager on a store of the test's own: the documented example made
// from the registry state it describes and loaded back, section prefixes, the remembered file,
// the save at the final release, loading that replaces, and the failures a caller meets.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "context/manager/ctx_mgr.h"
#include "context/manager/manager_fixture.h"
#include "descriptions/ctx_desc.h"
#include "foundation/error_record_for_tests.h"
#include "persistence/state_file_progress.h"
#include "platform/object/com_object.h"
#include "platform/profile/temporary_folder_for_tests.h"
#include "platform/registry/reader_process_for_test.h"
#include "platform/text/utf.h"

namespace ctxmgr {
namespace {

// With an empty prefix each section name starts with a dot. A string line holds name, id,
// IsDynamic, RegRoot, RegPath, RegKeyName and value, and the lines are numbered from 0. Album has
// no registry place, hence its 0,0 and two empty fields; Outbox has the root -2147483646, which is
// kHklm as a signed LONG.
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

using Manager = object::ComObject<CQXKVOCtxMgr>;

// NameOfObject and Rename take an IUnknown*. Going through DIQXKVOCtxMgr settles which of the
// object's interfaces is converted to it.
DIQXKVOCtxMgr* Dispatch(const ComPtr<Manager>& manager) { return manager.Get(); }

// Each test gets its own fixture object, and with it its own folder_, so files of the same name in
// two tests do not meet.
class StateFileTest : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    // A manufacturer without a name loads no context, so the descriptions are the test's own.
    SetDefaultManufacturer(u"");
  }

  // Returns the concrete class, so that tests can also reach state_file(), state_section(),
  // changed() and MarkChanged(). The manager is empty only while the default manufacturer has no
  // name; after BuildAcmeTree it comes with contexts.
  static ComPtr<Manager> NewEmptyManager() {
    ComPtr<Manager> manager;
    EXPECT_EQ(object::CreateObject<CQXKVOCtxMgr>(&manager), S_OK);
    return manager;
  }
  // Gives the full path in UTF-16 for the BSTR arguments. folder_.Read and folder_.Write take the
  // bare file name instead.
  std::u16string File(const std::string& name) const {
    return text::Utf8ToUtf16(folder_.File(name));
  }
  // The index is -1, for a section name without an index. An empty prefix stands for the one the
  // manager remembers, if it has one.
  static HRESULT Save(IQXKVOPropStorage* storage, const std::u16string& file,
                      const char16_t* prefix = u"") {
    return storage->IniSave(Bstr(file).get(), Bstr(prefix).get(), -1);
  }
  static HRESULT Load(IQXKVOPropStorage* storage, const std::u16string& file,
                      const char16_t* prefix = u"") {
    return storage->IniLoad(Bstr(file).get(), Bstr(prefix).get(), -1);
  }
  static ComPtr<DIQXKVOCtxDescs> DescriptionsOf(DIQXKVOCtxMgr* manager) {
    ComPtr<IDispatch> list;
    EXPECT_EQ(manager->get_ContextDescriptions(list.GetAddressOf()), S_OK);
    ComPtr<DIQXKVOCtxDescs> descriptions;
    EXPECT_EQ(list.As(&descriptions), S_OK);
    return descriptions;
  }
  // The collection keeps the object itself, not a copy. Callers rely on this when they add strings
  // to the returned description, or mark it stale, after it has gone into the manager.
  static ComPtr<DIQXKVOCtxDesc> AddDescription(DIQXKVOCtxMgr* manager, const char16_t* id) {
    ComPtr<DIQXKVOCtxDesc> desc;
    EXPECT_EQ(object::CreateInstance<CQXKVOCtxDesc>(nullptr, DIQXKVOCtxDesc::kIid,
                                                    reinterpret_cast<void**>(desc.GetAddressOf())),
              S_OK);
    EXPECT_EQ(desc->put_ContextID(Bstr(id).get()), S_OK);
    EXPECT_EQ(DescriptionsOf(manager)->Add(desc.Get()), S_OK);
    return desc;
  }
  static ComPtr<DIQXKVOCtxStrings> StringsOf(DIQXKVOCtxDesc* desc) {
    ComPtr<IDispatch> strings;
    EXPECT_EQ(desc->get_ContextStrings(strings.GetAddressOf()), S_OK);
    ComPtr<DIQXKVOCtxStrings> collection;
    EXPECT_EQ(strings.As(&collection), S_OK);
    return collection;
  }
  // The index starts at 1, while the file numbers its sections from 0, so index 2 is
  // ContextDescription:1. A result that holds no object gives a null pointer.
  static ComPtr<DIQXKVOCtxDesc> DescriptionAt(DIQXKVOCtxMgr* manager, LONG index) {
    object::UniqueVariant item;
    EXPECT_EQ(DescriptionsOf(manager)->get_Item(index, item.put()), S_OK);
    ComPtr<DIQXKVOCtxDesc> desc;
    if (item.type() == VT_DISPATCH) ComPtr<IDispatch>(item.get()->pdispVal).As(&desc);
    return desc;
  }
  // Each string of the description as "name ID IsDynamic RegRoot RegPath RegKeyName = value".
  static std::vector<std::u16string> StringRows(DIQXKVOCtxDesc* desc) {
    std::vector<std::u16string> rows;
    const ComPtr<DIQXKVOCtxStrings> strings = StringsOf(desc);
    // Items are counted from 1, so the loop runs up to and including the count.
    for (LONG i = 1; i <= CountOf(strings.Get()); ++i) {
      const ComPtr<DIQXKVOCtxString> s = ItemOf(strings.Get(), i);
      LONG dynamic = 0, root = 0;
      object::UniqueBstr path, key;
      s->get_IsDynamic(&dynamic);
      s->get_RegRoot(&root);
      s->get_RegPath(path.put());
      s->get_RegKeyName(key.put());
      // Empty RegPath and RegKeyName still leave their separators, so a static string reads "Album
      // 5 0 0   = Holiday pictures", with three spaces before the equals sign.
      rows.push_back(NameOf(s.Get()) + u" " + text::Utf8ToUtf16(std::to_string(IdOf(s.Get()))) +
                     u" " + text::Utf8ToUtf16(std::to_string(dynamic)) + u" " +
                     text::Utf8ToUtf16(std::to_string(root)) + u" " + std::u16string(path.view()) +
                     u" " + std::u16string(key.view()) + u" = " + ValueOf(s.Get()));
    }
    return rows;
  }
  static std::u16string NameOfObject(IUnknown* object) {
    ComPtr<IQXKVONamedObject> named;
    EXPECT_EQ(object->QueryInterface(IQXKVONamedObject::kIid,
                                     reinterpret_cast<void**>(named.GetAddressOf())),
              S_OK);
    object::UniqueBstr name;
    named->GetName(name.put());
    return std::u16string(name.view());
  }
  // A failed ASSERT leaves only this helper, and the calling test goes on. Renaming does not set
  // the manager's changed flag, which the test of the final release depends on.
  static void Rename(IUnknown* object, const char16_t* name) {
    ComPtr<IQXKVONamedObject> named;
    ASSERT_EQ(object->QueryInterface(IQXKVONamedObject::kIid,
                                     reinterpret_cast<void**>(named.GetAddressOf())),
              S_OK);
    ASSERT_EQ(named->SetName(Bstr(name).get()), S_OK);
  }

  profile::TemporaryFolder folder_;
};

TEST_F(StateFileTest, TheDocumentedExampleComesFromTheRegistryStateItDescribesAndLoadsBack) {
  // The Outbox string lives in the registry; Album is static.
  SetText(kHklm, u"Software\\Maker\\Camera", u"Outbox", u"6,1,C:\\Outbox");
  const ComPtr<Manager> manager = NewEmptyManager();
  const ComPtr<DIQXKVOCtxDesc> camera = AddDescription(manager.Get(), u"#Maker#Camera#Cam01");
  const ComPtr<DIQXKVOCtxStrings> strings = StringsOf(camera.Get());
  AddStatic(strings.Get(), u"Album", 5, u"Holiday pictures");
  // The zeros and the null value passed here do not end up in the file. The saved line reads 6, 1
  // and C:\Outbox, which come from the registry text "6,1,C:\Outbox" set above.
  ASSERT_EQ(strings->Add(Bstr(u"Outbox").get(), 0, 0, kHklm, Bstr(u"Software\\Maker\\Camera").get(),
                         Bstr(u"Outbox").get(), nullptr, TRUE, nullptr),
            S_OK);

  ASSERT_EQ(Save(manager.Get(), File("state.ini")), S_OK);
  // Compares the whole text, so the order of sections and keys and the blank lines between
  // sections are fixed by this test too.
  EXPECT_EQ(folder_.Read("state.ini"), kExample);

  // A manager that loaded the contexts of its manufacturer loses them to the file's.
  BuildAcmeTree();
  const ComPtr<Manager> loaded = NewEmptyManager();
  // Makes sure there is something to lose. With an empty manager the check after the load could
  // not tell replacing from adding.
  ASSERT_NE(LoadedIds(loaded.Get()), u"");
  ASSERT_EQ(Load(loaded.Get(), File("state.ini")), S_OK);
  EXPECT_EQ(LoadedIds(loaded.Get()), u"#Maker#Camera#Cam01");
  EXPECT_EQ(NameOfObject(Dispatch(loaded)), u"ContextManager");
  const ComPtr<DIQXKVOCtxDesc> copy = DescriptionAt(loaded.Get(), 1);
  ASSERT_TRUE(copy);
  // Compares the copy with the original first and with literal rows next; the literals catch the
  // case where both sides are wrong in the same way.
  EXPECT_EQ(StringRows(copy.Get()), StringRows(camera.Get()));
  EXPECT_EQ(StringRows(copy.Get()),
            (std::vector<std::u16string>{
                u"Album 5 0 0   = Holiday pictures",
                u"Outbox 6 1 -2147483646 Software\\Maker\\Camera Outbox = C:\\Outbox"}));
  // Loading the registry-backed string wrote its value where it lives.
  EXPECT_EQ(Text(kHklm, u"Software\\Maker\\Camera", u"Outbox"), u"6,1,C:\\Outbox");

  // Saved again, the loaded manager gives the same file.
  ASSERT_EQ(Save(loaded.Get(), File("again.ini")), S_OK);
  // Loading must therefore lose nothing that saving writes, names and string order included.
  EXPECT_EQ(folder_.Read("again.ini"), kExample);
}

// A save or a load reports the contexts done of their number through the caller's callback, the
// strings of each context not counted on their own.
TEST_F(StateFileTest, SaveAndLoadReportTheContextsDoneThroughTheCallersCallback) {
  using Calls = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
  // Each pair is the contexts done and their total. Three contexts give five calls, with 0 done
  // reported twice and then 1, 2 and 3. The lists are compared whole, so one more call would fail
  // the test.
  const Calls kThree = {{0, 3}, {0, 3}, {1, 3}, {2, 3}, {3, 3}};
  const ComPtr<Manager> manager = NewEmptyManager();
  for (const char16_t* id : {u"#Maker#Camera#A", u"#Maker#Camera#B", u"#Maker#Camera#C"}) {
    const ComPtr<DIQXKVOCtxDesc> desc = AddDescription(manager.Get(), id);
    // Each context gets a string, so that strings counted by mistake would change the calls:
    // without any there would be nothing to miscount.
    AddStatic(StringsOf(desc.Get()).Get(), u"Album", 5, u"Holiday pictures");
  }
  Calls saved;
  {
    // The callback is in force only while this object lives. The block ends it before the load
    // below, whose calls must go to the other list, and before the list it writes to goes away.
    const persistence::ScopedStateFileProgress progress(
        [&](std::uint64_t done, std::uint64_t total) { saved.emplace_back(done, total); });
    ASSERT_EQ(Save(manager.Get(), File("three.ini")), S_OK);
  }
  EXPECT_EQ(saved, kThree);
  Calls loaded;
  const ComPtr<Manager> reader = NewEmptyManager();
  {
    const persistence::ScopedStateFileProgress progress(
        [&](std::uint64_t done, std::uint64_t total) { loaded.emplace_back(done, total); });
    ASSERT_EQ(Load(reader.Get(), File("three.ini")), S_OK);
  }
  EXPECT_EQ(loaded, kThree);
  // The ids come back in the order in which they were added.
  EXPECT_EQ(LoadedIds(reader.Get()), u"#Maker#Camera#A #Maker#Camera#B #Maker#Camera#C");
}

TEST_F(StateFileTest, SectionPrefixes) {
  // A prefix is joined to the section name with a dot: "X" gives X.ContextManager, and an empty
  // prefix leaves the dot alone in front. "^" is the exception and gives the name without a dot.
  // The collection below follows suit, since its prefix is the manager's section.
  const struct {
    const char16_t* prefix;
    const char* text;
  } kCases[] = {
      {u"",
       "[.ContextManager]\nName=ContextManager\n\n[.ContextManager.ContextDescriptions]\n"
       "Name=ContextDescriptions\nCount=0\n"},
      {u"^",
       "[ContextManager]\nName=ContextManager\n\n[ContextManager.ContextDescriptions]\n"
       "Name=ContextDescriptions\nCount=0\n"},
      {u"X",
       "[X.ContextManager]\nName=ContextManager\n\n[X.ContextManager.ContextDescriptions]\n"
       "Name=ContextDescriptions\nCount=0\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(text::Utf16ToUtf8(c.prefix));
    // A new manager for each case has no remembered prefix that could stand in for the empty one.
    const ComPtr<Manager> manager = NewEmptyManager();
    // Built by appending: gcc 12 misreports `literal + temporary` under -Wrestrict at -O3.
    std::string name = "p";
    name += text::Utf16ToUtf8(c.prefix);
    name += ".ini";
    ASSERT_EQ(Save(manager.Get(), File(name), c.prefix), S_OK);
    EXPECT_EQ(folder_.Read(name), c.text);
  }
}

TEST_F(StateFileTest, AnEmptyFileNameStandsForTheFileOfTheLastSuccessfulCall) {
  const ComPtr<Manager> manager = NewEmptyManager();
  // Takes away a record left from earlier, so that the one read after the failed save belongs to
  // that save.
  test_support::TakeRecord();
  EXPECT_EQ(Save(manager.Get(), u""), E_INVALIDARG);
  const auto record = test_support::TakeRecord();
  ASSERT_TRUE(record.has_value());
  ASSERT_TRUE(record->description.has_value());
  EXPECT_NE(record->description->find(u"bstrFileName"), std::u16string::npos);
  EXPECT_EQ(Load(manager.Get(), u""), E_INVALIDARG);

  // A failed call remembers nothing.
  EXPECT_EQ(Save(manager.Get(), File("missing/state.ini"), u"P"), E_FAIL);
  // The folder "missing" does not exist, which makes the save above fail. Its path must not become
  // the file that later calls with an empty name use.
  EXPECT_EQ(manager->state_file(), u"");

  ASSERT_EQ(Save(manager.Get(), File("state.ini"), u"P"), S_OK);
  EXPECT_EQ(manager->state_file(), File("state.ini"));
  EXPECT_EQ(manager->state_section(), u"P");
  // The new name tells the next save from the first one; without it the old contents of the file
  // would pass the check.
  Rename(Dispatch(manager), u"renamed");
  // Both arguments are empty here, so the file and the prefix "P" both come from the save before.
  ASSERT_EQ(Save(manager.Get(), u""), S_OK);
  EXPECT_NE(folder_.Read("state.ini").find("[P.ContextManager]\nName=renamed\n"),
            std::string::npos);
  // A prefix given replaces the remembered one; the file stays.
  ASSERT_EQ(Save(manager.Get(), u"", u"Q"), S_OK);
  EXPECT_NE(folder_.Read("state.ini").find("[Q.ContextManager]\nName=renamed\n"),
            std::string::npos);
  EXPECT_EQ(manager->state_section(), u"Q");
}

TEST_F(StateFileTest, TheFinalReleaseSavesOnlyWhenSomethingChanged) {
  // Both rounds take the same steps apart from MarkChanged, so the flag alone accounts for the
  // difference in the file.
  for (const bool changed : {false, true}) {
    SCOPED_TRACE(changed);
    ComPtr<Manager> manager = NewEmptyManager();
    // This save gives the manager a file to remember, which the save at the final release needs as
    // its target, and it leaves the flag cleared.
    ASSERT_EQ(Save(manager.Get(), File("state.ini")), S_OK);
    EXPECT_FALSE(manager->changed());
    Rename(Dispatch(manager), u"at release");
    if (changed) manager->MarkChanged();
    // Drops the last reference, which runs the final release. The file can be checked only after
    // that.
    manager = nullptr;
    EXPECT_EQ(folder_.Read("state.ini").find("Name=at release") != std::string::npos, changed);
  }
  // A successful load clears the flag too.
  const ComPtr<Manager> manager = NewEmptyManager();
  // The flag is set first, so that finding it false afterwards shows that the load cleared it. The
  // file loaded is the one the second round of the loop left behind.
  manager->MarkChanged();
  ASSERT_EQ(Load(manager.Get(), File("state.ini")), S_OK);
  EXPECT_FALSE(manager->changed());
}

TEST_F(StateFileTest, LoadingStopsAtTheFirstDescriptionThatFailsAndKeepsThoseBefore) {
  // One complete description, #A, under a count of 3. Each case then adds what goes wrong after
  // it.
  const std::string head =
      "[.ContextManager]\nName=M\n[.ContextManager.ContextDescriptions]\nCount=3\n"
      "[.ContextManager.ContextDescriptions.ContextDescription:0]\nContextID=#A\n"
      "[.ContextManager.ContextDescriptions.ContextDescription:0.ContextStrings]\nCount=0\n";
  const struct {
    const char* name;
    std::string rest;
    const char16_t* ids;
  } kCases[] = {
      // The second description's strings promise a line that is not there.
      {"missing string line",
       "[.ContextManager.ContextDescriptions.ContextDescription:1]\nContextID=#B\n"
       "[.ContextManager.ContextDescriptions.ContextDescription:1.ContextStrings]\nCount=1\n"
       "[.ContextManager.ContextDescriptions.ContextDescription:2]\nContextID=#C\n",
       u"#A"},
      // The count promises more descriptions than the file holds.
      {"missing description section",
       "[.ContextManager.ContextDescriptions.ContextDescription:1]\nContextID=#B\n", u"#A #B"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    folder_.Write("state.ini", head + c.rest);
    const ComPtr<Manager> manager = NewEmptyManager();
    EXPECT_EQ(Load(manager.Get(), File("state.ini")), E_FAIL);
    EXPECT_EQ(LoadedIds(manager.Get()), c.ids);
    // The manager's name is applied before its descriptions are loaded, so it changes even though
    // the load fails; the file is not remembered.
    EXPECT_EQ(NameOfObject(Dispatch(manager)), u"M");
    EXPECT_EQ(manager->state_file(), u"");
  }
  // A damaged count ends at the first missing section, at once.
  folder_.Write("state.ini", "[.ContextManager.ContextDescriptions]\nCount=2147483647\n");
  const ComPtr<Manager> manager = NewEmptyManager();
  EXPECT_EQ(Load(manager.Get(), File("state.ini")), E_FAIL);
  // Not even description 0 has a section, so the loop must end on its first step and not run
  // through the 2147483647 promised.
  EXPECT_EQ(LoadedIds(manager.Get()), u"");
}

TEST_F(StateFileTest, SameAsSections) {
  // A description that is only "SameAs" another: a copy of it, with strings of its own section.
  folder_.Write("state.ini",
                "[.ContextManager.ContextDescriptions]\nCount=2\n"
                "[.ContextManager.ContextDescriptions.ContextDescription:0]\nName=first\n"
                "ContextID=#A\n"
                "[.ContextManager.ContextDescriptions.ContextDescription:0.ContextStrings]\n"
                "Count=1\n0=from first,1,0,0,,,x\n"
                "[.ContextManager.ContextDescriptions.ContextDescription:1]\n"
                "SameAs=.ContextManager.ContextDescriptions.ContextDescription:0\n"
                "[.ContextManager.ContextDescriptions.ContextDescription:1.ContextStrings]\n"
                "Count=1\n0=own,2,0,0,,,y\n"
                "[Elsewhere]\nName=shared\nCount=1\n"
                "[Elsewhere.ContextDescription:0]\nContextID=#Z\n"
                "[Elsewhere.ContextDescription:0.ContextStrings]\nCount=0\n");
  const ComPtr<Manager> manager = NewEmptyManager();
  // The file has no [.ContextManager] section of its own, and the load still goes on to the
  // collection below it.
  ASSERT_EQ(Load(manager.Get(), File("state.ini")), S_OK);
  // The second description has no ContextID of its own; its #A comes from the section that SameAs
  // names.
  EXPECT_EQ(LoadedIds(manager.Get()), u"#A #A");
  const ComPtr<DIQXKVOCtxDesc> copy = DescriptionAt(manager.Get(), 2);
  EXPECT_EQ(NameOfObject(copy.Get()), u"first");
  // Only the string of the second description's own section is there. The row "from first" must
  // not come along with the copied fields.
  EXPECT_EQ(StringRows(copy.Get()), std::vector<std::u16string>{u"own 2 0 0   = y"});

  // A collection section that is "SameAs" another reads everything below that one.
  folder_.Write("other.ini",
                "[.ContextManager.ContextDescriptions]\nSameAs=Elsewhere\nCount=5\n"
                "[Elsewhere]\nName=shared\nCount=1\n"
                "[Elsewhere.ContextDescription:0]\nContextID=#Z\n");
  ASSERT_EQ(Load(manager.Get(), File("other.ini")), S_OK);
  // The count of 1 in [Elsewhere] is used and the 5 beside SameAs is not, or the load would fail
  // at the missing second description. The descriptions of the load before are gone, and #Z loads
  // without a ContextStrings section.
  EXPECT_EQ(LoadedIds(manager.Get()), u"#Z");
  EXPECT_EQ(NameOfObject(DescriptionsOf(manager.Get()).Get()), u"shared");
}

TEST_F(StateFileTest, AStaleDescriptionIsPassedOverAndTheNextTakesItsIndex) {
  const ComPtr<Manager> manager = NewEmptyManager();
  AddDescription(manager.Get(), u"#A");
  const ComPtr<DIQXKVOCtxDesc> stale = AddDescription(manager.Get(), u"#B");
  AddDescription(manager.Get(), u"#C");
  ComPtr<IQXKVOObjStatus> status;
  ASSERT_EQ(stale.As(&status), S_OK);
  // Marks the object that the collection holds, since AddDescription returns that same object.
  ASSERT_EQ(status->SetStale(1), S_OK);
  ASSERT_EQ(Save(manager.Get(), File("state.ini")), S_OK);
  const std::string text = folder_.Read("state.ini");
  // The count is 2 although the collection still holds three, and #C takes index 1, which #B would
  // have had. A gap would matter: loading ends at the first missing section.
  EXPECT_NE(text.find("[.ContextManager.ContextDescriptions]\nName=ContextDescriptions\nCount=2\n"),
            std::string::npos);
  EXPECT_NE(text.find("ContextDescription:1]\nName=ContextDescription\nContextID=#C\n"),
            std::string::npos);
  EXPECT_EQ(text.find("#B"), std::string::npos);

  // As the last element, its result is the collection's, and so the manager's.
  ASSERT_EQ(status->SetStale(0), S_OK);
  // #B is made valid again above, so the third description is the only stale one for the next
  // save.
  ComPtr<IQXKVOObjStatus> last;
  ASSERT_EQ(DescriptionAt(manager.Get(), 3).As(&last), S_OK);
  ASSERT_EQ(last->SetStale(1), S_OK);
  EXPECT_EQ(Save(manager.Get(), File("state.ini")), kStaleResult);
}

// What a user who may only read the store meets, in its own process; each failed step exits
// with its number. The state file is the documented example, readable by everyone.
// Set before the child is forked.
std::string reader_state_file;
// The paths are passed in variables at namespace scope because RunAsReader is given a plain
// function without arguments.
std::string reader_unwritable_file;

// Runs in the child, where a failed EXPECT would not reach the parent's test. The outcome is
// therefore the returned number, with 0 for success and 1 to 6 for the step that failed.
int ReaderLoadsAndSaves() {
  const std::string before = StoreDump();
  ComPtr<DIQXKVOCtxMgr> manager;
  if (FAILED(object::CreateInstance<CQXKVOCtxMgr>(
          nullptr, DIQXKVOCtxMgr::kIid, reinterpret_cast<void**>(manager.GetAddressOf())))) {
    return 1;
  }
  ComPtr<IQXKVOPropStorage> storage;
  if (FAILED(manager.As(&storage))) return 2;
  // The registry-backed string's write is refused and passed over: the load still succeeds.
  if (storage->IniLoad(Bstr(text::Utf8ToUtf16(reader_state_file)).get(), Bstr(u"").get(), -1) !=
      S_OK) {
    return 3;
  }
  if (ManagerTest::LoadedIds(manager.Get()) != u"#Maker#Camera#Cam01") return 4;
  // A file the user may not write: the save fails and the file stays as it was.
  if (storage->IniSave(Bstr(text::Utf8ToUtf16(reader_unwritable_file)).get(), Bstr(u"").get(),
                       -1) != E_FAIL) {
    return 5;
  }
  // The manager is released before the store is compared, so that anything written by the final
  // release would show up as well.
  manager.Reset();
  return StoreDump() == before ? 0 : 6;
}

TEST_F(StateFileTest, AReaderOfTheStoreLoadsTheStateAndChangesNothing) {
  // Only root can switch the child to another user, so the test is skipped for everyone else.
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root, to run the reader as nobody";
  }
  // Lets other users enter the folder; without that, the modes of the files inside would not help
  // the reader.
  ASSERT_EQ(::chmod(folder_.path().c_str(), 0755), 0);
  folder_.Write("state.ini", kExample);
  folder_.Write("theirs.ini", "[Theirs]\nk=v\n");
  // Mode 0644 lets everyone read and only the owner write. The reader can thus load state.ini but
  // cannot save over theirs.ini.
  ASSERT_EQ(::chmod(folder_.File("state.ini").c_str(), 0644), 0);
  ASSERT_EQ(::chmod(folder_.File("theirs.ini").c_str(), 0644), 0);
  reader_state_file = folder_.File("state.ini");
  reader_unwritable_file = folder_.File("theirs.ini");
  EXPECT_EQ(registry::RunAsReader(MachineDatabase(), &ReaderLoadsAndSaves), 0);
  EXPECT_EQ(folder_.Read("theirs.ini"), "[Theirs]\nk=v\n");
  // The load asked for this value to be written, and the store refused it, so the value must still
  // be absent.
  EXPECT_EQ(Text(kHklm, u"Software\\Maker\\Camera", u"Outbox"), std::nullopt);
}

}  // namespace
}  // namespace ctxmgr
