// Creating contexts through the manager's BeginNewContext and the collection's Create: the
// ancestors, the registry marks, the plug-in registration, the data file's strings and registry
// defaults, the install indexes and the baseline data file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "context/manager/ctx_mgr.h"
#include "context/manager/manager_fixture.h"
#include "platform/object/com_object.h"
#include "platform/profile/temporary_folder_for_tests.h"
#include "platform/text/utf.h"

namespace ctxmgr {
namespace {

// Holds one value for each marked product class, named after the class without its manufacturer:
// "#A#B" gives the value "B" with the text "Installed".
const std::u16string kMarks = u"Software\\A\\Photoweave\\CtxMgr\\ProductClasses";
// Uses the same value names as the marks, but the text is the plug-in's class ID.
const std::u16string kPlugIns = u"Software\\A\\Photoweave\\CtxInfo\\PlugIns";
constexpr char16_t kPlugInClass[] = u"{6F813EDA-D49F-457F-87E5-4CF85CCC207C}";

// A product class's data file: its strings and its registry defaults.
constexpr char kDataFile[] =
    "[.ProductClass.ContextStrings]\n"
    "Name=ContextStrings\n"
    "Count=1\n"
    "0=ScanFolder,7,0,0,,,$ImagesDir$\\Scans\n"
    "[.ProductClass.RegistryDefaults]\n"
    "Count=1\n"
    "0=0x80000002,Software\\A\\Scanner Settings,Mode,1,automatic\n";

class CtxDescsCreateTest : public ManagerTest {
 protected:
  // The base sets up the store before the manager is created, and the data file is written before
  // a test can name it.
  void SetUp() override {
    ManagerTest::SetUp();
    folder_.Write("B.ini", kDataFile);
    data_file_ = text::Utf8ToUtf16(folder_.File("B.ini"));
    manager_ = NewManager();
  }

  HRESULT Begin(const char16_t* id, const char16_t* plugin, const std::u16string& data_file,
                ComPtr<IDispatch>* desc) {
    // ReleaseAndGetAddressOf drops a description held from an earlier call, so a test can pass the
    // same pointer twice.
    return manager_->BeginNewContext(Bstr(id).get(), Bstr(plugin).get(), Bstr(data_file).get(),
                                     desc->ReleaseAndGetAddressOf());
  }
  static LONG InstallIndexOf(DIQXKVOCtxMgr* manager, const char16_t* id) {
    ComPtr<IDispatch> found;
    ComPtr<DIQXKVOCtxDesc> desc;
    // Index 0 is valid, being that of the first context created, so a failure is reported as -1.
    LONG index = -1;
    if (FAILED(manager->GetContextDescription(Bstr(id).get(), found.GetAddressOf())) ||
        FAILED(found.As(&desc)) || FAILED(desc->get_InstallIndex(&index))) {
      return -1;
    }
    return index;
  }

  // Members are destroyed in reverse order: the manager is released before the folder that holds
  // its data file.
  profile::TemporaryFolder folder_;
  std::u16string data_file_;
  ComPtr<DIQXKVOCtxMgr> manager_;
};

// Asking for "#A#B#C" alone must first create "#A" and then "#A#B". The first ID in the expected
// list belongs to a context that is loaded before the test creates one.
TEST_F(CtxDescsCreateTest, ADeviceInstanceBringsItsProductClassAndManufacturerInThatOrder) {
  ComPtr<IDispatch> desc;
  ASSERT_EQ(Begin(u"#A#B#C", kPlugInClass, data_file_, &desc), S_OK);
  EXPECT_EQ(LoadedIds(manager_.Get()), u"#Corvanteq #A #A#B #A#B#C");
  // The install indexes follow the order of creation, so the manufacturer gets 0 and the requested
  // instance, created last, gets 2.
  EXPECT_EQ(InstallIndexOf(manager_.Get(), u"#A"), 0);
  EXPECT_EQ(InstallIndexOf(manager_.Get(), u"#A#B"), 1);
  EXPECT_EQ(InstallIndexOf(manager_.Get(), u"#A#B#C"), 2);
  EXPECT_EQ(Text(kHklm, kMarks, u"B"), u"Installed");
  EXPECT_EQ(Text(kHklm, kPlugIns, u"B"), kPlugInClass);
  for (const char16_t* key : {u"Software\\A\\Photoweave", u"Software\\A\\Photoweave\\B",
                              u"Software\\A\\Photoweave\\B\\DeviceInstances\\C"}) {
    // The baseline file is recorded for the two ancestors as well, not only for the context that
    // was asked for.
    EXPECT_EQ(Text(kHklm, key, u"BaselineDataFileName"), data_file_);
  }
  // The new context's strings are chained to its product class's, and those to the
  // manufacturer's.
  ComPtr<DIQXKVOCtxDesc> instance;
  ASSERT_EQ(desc.As(&instance), S_OK);
  ComPtr<IDispatch> strings, parent, grandparent, none;
  ComPtr<DIQXKVOCtxStrings> chain;
  ASSERT_EQ(instance->get_ContextStrings(strings.GetAddressOf()), S_OK);
  ASSERT_EQ(strings.As(&chain), S_OK);
  ASSERT_EQ(chain->get_Parent(parent.GetAddressOf()), S_OK);
  ASSERT_TRUE(parent);
  ASSERT_EQ(parent.As(&chain), S_OK);
  ASSERT_EQ(chain->get_Parent(grandparent.GetAddressOf()), S_OK);
  ASSERT_TRUE(grandparent);
  ASSERT_EQ(grandparent.As(&chain), S_OK);
  // The result code is left unchecked because only the pointer matters: the manufacturer's strings
  // end the chain.
  chain->get_Parent(none.GetAddressOf());
  EXPECT_FALSE(none);
  // Nothing is announced until the context is ended.
  EXPECT_EQ(messaging::DeliverPendingMessages(), 0);
}

// The same data file is used twice, first without and then with a plug-in class. The "Installed"
// mark is written even without one.
TEST_F(CtxDescsCreateTest, TheDataFilesStringsAndRegistryDefaultsGoToTheNewProductClass) {
  ComPtr<IDispatch> desc;
  ASSERT_EQ(Begin(u"#A#B", nullptr, data_file_, &desc), S_OK);
  EXPECT_EQ(Text(kHklm, kPlugIns, u"B"), std::nullopt);  // no plug-in class given
  EXPECT_EQ(Text(kHklm, kMarks, u"B"), u"Installed");
  // Strings and registry defaults come only with a plug-in class.
  ASSERT_EQ(Begin(u"#A#D", kPlugInClass, data_file_, &desc), S_OK);
  ComPtr<DIQXKVOCtxDesc> product_class;
  ASSERT_EQ(desc.As(&product_class), S_OK);
  object::UniqueBstr expanded;
  // ScanFolder stands for "$ImagesDir$\Scans", so its own text holds another name to expand. No
  // '$' may be left over, and the last five characters must be "Scans".
  ASSERT_EQ(product_class->ExpandString(Bstr(u"$ScanFolder$").get(), expanded.put()), S_OK);
  EXPECT_EQ(expanded.view().find(u'$'), std::u16string_view::npos);
  EXPECT_EQ(expanded.view().substr(expanded.view().size() - 5), u"Scans");
  // The key, the value name and the text all come from the data file's RegistryDefaults section;
  // the key lies outside the manufacturer's Photoweave branch.
  EXPECT_EQ(Text(kHklm, u"Software\\A\\Scanner Settings", u"Mode"), u"automatic");
}

TEST_F(CtxDescsCreateTest, AListedContextGivesSFalseAndWritesNothing) {
  ComPtr<IDispatch> first, again;
  ASSERT_EQ(Begin(u"#A#B#C", kPlugInClass, data_file_, &first), S_OK);
  const std::string before = StoreDump();
  // The ID is in lower case, so finding the listed context shows that IDs are matched without
  // regard to case.
  EXPECT_EQ(Begin(u"#a#b#c", nullptr, u"", &again), S_FALSE);
  // The caller must get the very object that is in the list, not a second description with the
  // same ID.
  EXPECT_EQ(again.Get(), first.Get());
  EXPECT_EQ(StoreDump(), before);
  EXPECT_EQ(LoadedIds(manager_.Get()), u"#Corvanteq #A #A#B #A#B#C");
}

// The first four cases pair a good ID with a path that is missing or not a regular file, the last
// three an ID without a manufacturer with an empty path, so each has one reason to fail. Opening a
// FIFO for reading normally waits for a writer, so code that simply opened the path would hang
// here.
TEST_F(CtxDescsCreateTest, AnUnreadableDataFileOrNoManufacturerCreatesNothing) {
  ::mkfifo(folder_.File("fifo.ini").c_str(), 0600);
  ::mkdir(folder_.File("folder.ini").c_str(), 0700);
  const std::string before = StoreDump();
  const struct {
    const char16_t* id;
    std::u16string data_file;
  } kCases[] = {
      {u"#A#B#C", text::Utf8ToUtf16(folder_.File("missing.ini"))},
      {u"#A#B#C", text::Utf8ToUtf16(folder_.File("fifo.ini"))},
      {u"#A#B#C", text::Utf8ToUtf16(folder_.File("folder.ini"))},
      {u"#A#B#C", u"/dev/null"},
      {u"A#B#C", u""},
      {u"##B#C", u""},
      {u"", u""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(text::Utf16ToUtf8(c.data_file) + " " + text::Utf16ToUtf8(c.id));
    ComPtr<IDispatch> desc;
    EXPECT_EQ(Begin(c.id, kPlugInClass, c.data_file, &desc), E_FAIL);
    EXPECT_FALSE(desc);
  }
  // The dump was taken before the loop, so it also shows that no ancestor was left behind: "#A"
  // and "#A#B" must not be written before the data file has been accepted.
  EXPECT_EQ(StoreDump(), before);
  EXPECT_EQ(LoadedIds(manager_.Get()), u"#Corvanteq");
}

// A data file reached through a symlink is read as the file it names.
TEST_F(CtxDescsCreateTest, ADataFileThroughASymlinkIsTheFileItNames) {
  ASSERT_EQ(::symlink(folder_.File("B.ini").c_str(), folder_.File("link.ini").c_str()), 0);
  ComPtr<IDispatch> desc;
  EXPECT_EQ(Begin(u"#A#B", nullptr, text::Utf8ToUtf16(folder_.File("link.ini")), &desc), S_OK);
}

// A collection without a manager (a filtered list) makes and lists the descriptions and writes
// none of the product-class marks.
TEST_F(CtxDescsCreateTest, WithoutAManagerNoMarksAreWritten) {
  ComPtr<IDispatch> all, list, desc;
  ASSERT_EQ(manager_->get_ContextDescriptions(all.GetAddressOf()), S_OK);
  ComPtr<DIQXKVOCtxDescs> descs, filtered;
  ASSERT_EQ(all.As(&descs), S_OK);
  ASSERT_EQ(descs->CreateFilteredList(Bstr(u"#A").get(), 1, list.GetAddressOf()), S_OK);
  ASSERT_EQ(list.As(&filtered), S_OK);
  // Create is called on the filtered list itself and not through BeginNewContext, which belongs to
  // the manager.
  ASSERT_EQ(filtered->Create(Bstr(u"#A#B").get(), Bstr(kPlugInClass).get(), Bstr(data_file_).get(),
                             desc.GetAddressOf()),
            S_OK);
  // The missing manufacturer is created along with the product class here too, ahead of it in the
  // list.
  EXPECT_EQ(IdsOfList(list.Get()), u"#A #A#B");
  // Looks for the keys and not just for values in them, so even an empty key would fail the test.
  EXPECT_FALSE(KeyExists(kHklm, kMarks));
  EXPECT_FALSE(KeyExists(kHklm, kPlugIns));
  // The context's own key is still written without a manager. Its index is 1 because "#A" was
  // created before it.
  EXPECT_EQ(Text(kHklm, u"Software\\A\\Photoweave\\B", u"InstallIndex"), u"1");
}

}  // namespace
}  // namespace ctxmgr
