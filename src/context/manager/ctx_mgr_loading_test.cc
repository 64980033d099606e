/*
 * Builds a small registry tree for one manufacturer, creates managers over it and checks what
 * loading left in the collection, in the chained strings and in the store. The tree must be
 * complete before a manager is made, because a manager loads during its construction and does not
 * load a second time. Two cases run their checks in a separate process without write rights, where
 * a plain function returns the number of the failed step, or 0. Dumps of the store taken before
 * and after show whether anything was written.
 */
#include <gtest/gtest.h>

#include "context/manager/ctx_mgr.h"
#include "context/manager/manager_fixture.h"
#include "platform/object/com_object.h"
#include "platform/registry/reader_process_for_test.h"

namespace ctxmgr {
namespace {

// Nine contexts: the manufacturer, three product classes and five instances. The classes are not
// in alphabetical order, so a loader that sorted them would fail the comparison.
constexpr char16_t kAcmeOrder[] =
    u"#Acme #Acme#Scanner #Acme#Scanner#I1 #Acme#Scanner#I2 #Acme#Printer #Acme#Printer#P1 "
    u"#Acme#Printer#P2 #Acme#Camera #Acme#Camera#C1";

class LoadingTest : public ManagerTest {};

// Null when the lookup fails or the object lacks the interface, so a test can check absence with
// EXPECT_FALSE. Callers that dereference the result at once rely on the context being loaded.
ComPtr<DIQXKVOCtxDesc> Found(DIQXKVOCtxMgr* manager, const char16_t* id) {
  ComPtr<IDispatch> found;
  ComPtr<DIQXKVOCtxDesc> desc;
  if (SUCCEEDED(manager->GetContextDescription(Bstr(id).get(), found.GetAddressOf()))) {
    found.As(&desc);
  }
  return desc;
}

// Turns every result other than S_OK into the text "(failed)", so one string comparison checks
// both the result and the expansion.
std::u16string Expanded(DIQXKVOCtxMgr* manager, const char16_t* id, const char16_t* source) {
  object::UniqueBstr target;
  const HRESULT hr = manager->ExpandString(Bstr(id).get(), Bstr(source).get(), target.put());
  return hr == S_OK ? std::u16string(target.view()) : u"(failed)";
}

TEST_F(LoadingTest, EveryContextLoadsInOrderWithChainedStrings) {
  BuildAcmeTree();
  ComPtr<object::ComObject<CQXKVOCtxMgr>> manager;
  ASSERT_EQ(object::CreateObject<CQXKVOCtxMgr>(&manager), S_OK);
  EXPECT_EQ(LoadedIds(manager.Get()), kAcmeOrder);
  // Each name is answered one level further up the chain that CreateCtxDesc builds with
  // put_Parent: the serial by the instance, the model by its product class, the vendor by the
  // manufacturer.
  EXPECT_EQ(Expanded(manager.Get(), u"#Acme#Scanner#I1", u"$Serial$ $Model$ $Vendor$"),
            u"sn-I1 S-100 Acme Corp");
  EXPECT_EQ(Expanded(manager.Get(), u"#Acme#Printer#P2", u"$Serial$ $Vendor$"), u"sn-P2 Acme Corp");
  EXPECT_EQ(Expanded(manager.Get(), u"#Acme#Scanner", u"$Model$ $Vendor$"), u"S-100 Acme Corp");
  // A null ID reaches the manufacturer's own context, because GetContextDescription puts "#Acme"
  // in its place.
  EXPECT_EQ(Expanded(manager.Get(), nullptr, u"$Vendor$"), u"Acme Corp");
  // The manufacturer's state file is expanded through its strings.
  EXPECT_EQ(manager->mfg_ini_path(), u"C:\\Acme\\acme.ini");
}

TEST_F(LoadingTest, EachDescriptionGetsItsInstallIndexAndDataFile) {
  BuildAcmeTree();
  const ComPtr<DIQXKVOCtxMgr> manager = NewManager();
  // The manufacturer's values come from the CtxMgr key and go to its own key.
  EXPECT_EQ(Text(kHklm, u"Software\\Acme\\Photoweave", u"InstallIndex"), u"3");
  // The stored file name keeps its $TargetDir$ variable; loading expands only the path that the
  // manager holds in memory.
  EXPECT_EQ(Text(kHklm, u"Software\\Acme\\Photoweave", u"MfgCtxInfoFile"),
            u"$TargetDir$\\acme.ini");
  LONG index = 0;
  ASSERT_EQ(Found(manager.Get(), u"#Acme")->get_InstallIndex(&index), S_OK);
  EXPECT_EQ(index, 3);
  // "12abc" is read as 12 and stored again as its decimal text.
  EXPECT_EQ(Text(kHklm, u"Software\\Acme\\Photoweave\\Printer", u"InstallIndex"), u"12");
  object::UniqueBstr data_file;
  // CreateCtxDesc tries the instance's value name first, then the class's and the manufacturer's,
  // and stops at the first one it can read.
  ASSERT_EQ(Found(manager.Get(), u"#Acme#Camera#C1")->get_DataFileName(data_file.put()), S_OK);
  EXPECT_EQ(data_file.view(), u"C1.ini");
}

// The first load may write, for example "12" over "12abc", so the reference dump is taken after
// it. The second load must find every value already equal, through HoldsInstallIndex and
// HoldsDataFileName, and leave the store as it is.
TEST_F(LoadingTest, LoadingAgainRewritesNothing) {
  BuildAcmeTree();
  NewManager();
  const std::string loaded_once = StoreDump();
  NewManager();
  EXPECT_EQ(StoreDump(), loaded_once);
}

TEST_F(LoadingTest, QueriesGoThroughTheCollection) {
  BuildAcmeTree();
  const ComPtr<DIQXKVOCtxMgr> manager = NewManager();
  const auto instances = [&](const char16_t* id) {
    ComPtr<IDispatch> list;
    const HRESULT hr = manager->GetDeviceInstances(Bstr(id).get(), list.GetAddressOf());
    return hr == S_OK ? IdsOfList(list.Get()) : u"(failed)";
  };
  EXPECT_EQ(instances(u"#Acme"),
            u"#Acme#Scanner#I1 #Acme#Scanner#I2 #Acme#Printer#P1 #Acme#Printer#P2 "
            u"#Acme#Camera#C1");
  EXPECT_EQ(instances(u"#Acme#Printer"), u"#Acme#Printer#P1 #Acme#Printer#P2");
  // Three parts select the same filter as two: the instance P9 does not exist and plays no role,
  // and "printer" matches Printer despite its case.
  EXPECT_EQ(instances(u"#Acme#printer#P9"), u"#Acme#Printer#P1 #Acme#Printer#P2");
  // An ID without the leading separator, or with nothing after it, parses to 0 parts, which
  // GetDeviceInstances answers with E_FAIL.
  EXPECT_EQ(instances(u"Acme"), u"(failed)");
  EXPECT_EQ(instances(u"#"), u"(failed)");

  ComPtr<IDispatch> classes;
  ASSERT_EQ(manager->GetProductClasses(classes.GetAddressOf()), S_OK);
  EXPECT_EQ(IdsOfList(classes.Get()), u"#Acme#Scanner #Acme#Printer #Acme#Camera");
  ComPtr<DIQXKVOCtxDescs> class_list;
  ASSERT_EQ(classes.As(&class_list), S_OK);
  ComPtr<IDispatch> made;
  ASSERT_EQ(class_list->LoadFromRegistry(Bstr(u"#Acme#Z").get(), made.GetAddressOf()), S_OK);
  ComPtr<DIQXKVOCtxDesc> made_desc;
  ASSERT_EQ(made.As(&made_desc), S_OK);
  IDispatch* none = nullptr;
  EXPECT_EQ(made_desc->get_ContextManager(&none), E_FAIL);  // the list has no manager

  // An empty ID stands for the manufacturer context, as a null one does.
  ASSERT_TRUE(Found(manager.Get(), u""));
  object::UniqueBstr id;
  ASSERT_EQ(Found(manager.Get(), u"")->get_ContextID(id.put()), S_OK);
  EXPECT_EQ(id.view(), u"#Acme");
  EXPECT_FALSE(Found(manager.Get(), u"#Acme#Bad"));
  EXPECT_FALSE(Found(manager.Get(), u"#Acme#Bad#X"));
  IDispatch* desc = nullptr;
  EXPECT_EQ(manager->GetContextDescription(Bstr(u"#Acme#Nothing").get(), &desc), E_FAIL);
  // The source has no variable to expand; the call fails because the lookup of the context does.
  EXPECT_EQ(Expanded(manager.Get(), u"#Acme#Nothing", u"x"), u"(failed)");

  LONG next = 0;
  // The ID asked about need not be loaded: a new instance of Scanner gets 3, and a class that is
  // not in the collection starts at 1.
  ASSERT_EQ(manager->GetNextInstallIndex(Bstr(u"#Acme#Scanner#New").get(), &next), S_OK);
  EXPECT_EQ(next, 3);
  ASSERT_EQ(manager->GetNextInstallIndex(Bstr(u"#Acme#Unknown").get(), &next), S_OK);
  EXPECT_EQ(next, 1);
  EXPECT_EQ(manager->GetNextInstallIndex(Bstr(u"#Acme").get(), nullptr), E_POINTER);
  EXPECT_EQ(manager->get_ContextDescriptions(nullptr), E_POINTER);
}

TEST_F(LoadingTest, AListedProductClassWithoutKeyIsLoadedWithEmptyKeysMade) {
  BuildAcmeTree();
  SetText(kHklm, u"Software\\Acme\\Photoweave\\CtxMgr\\ProductClasses", u"Ghost", u"Installed");
  const ComPtr<DIQXKVOCtxMgr> manager = NewManager();
  // Ghost is the value added last, so it comes after Camera and Camera's instance.
  EXPECT_NE(LoadedIds(manager.Get()).find(u"#Acme#Camera#C1 #Acme#Ghost"), std::u16string::npos);
  EXPECT_TRUE(KeyExists(kHklm, u"Software\\Acme\\Photoweave\\Ghost\\Strings"));
  // LoadInstanceCtxDescs opens this key through OpenCreating, which makes it when it is absent.
  EXPECT_TRUE(KeyExists(kHklm, u"Software\\Acme\\Photoweave\\Ghost\\DeviceInstances"));
}

// The checks a user who may only read the store runs in its own process; each failed step
// exits with its number.
int ReaderLoadsEverything() {
  const std::string before = StoreDump();
  ComPtr<DIQXKVOCtxMgr> manager;
  if (FAILED(object::CreateInstance<CQXKVOCtxMgr>(
          nullptr, DIQXKVOCtxMgr::kIid, reinterpret_cast<void**>(manager.GetAddressOf())))) {
    return 1;
  }
  // The caller adds Ghost to the tree, so one more context follows the usual nine even though its
  // missing keys cannot be made here.
  if (ManagerTest::LoadedIds(manager.Get()) != std::u16string(kAcmeOrder) + u" #Acme#Ghost") {
    return 2;
  }
  ComPtr<IDispatch> found;
  ComPtr<DIQXKVOCtxDesc> desc;
  if (FAILED(
          manager->GetContextDescription(Bstr(u"#Acme#Scanner#I1").get(), found.GetAddressOf())) ||
      FAILED(found.As(&desc))) {
    return 3;
  }
  object::UniqueBstr text;
  if (desc->ExpandString(Bstr(u"$Serial$ $Model$ $Vendor$").get(), text.put()) != S_OK ||
      text.view() != u"sn-I1 S-100 Acme Corp") {
    return 4;
  }
  // Explicit writes do report the refusal, unlike those made while loading. This also proves that
  // the process really lacks the rights to write.
  if (desc->put_SerialNumber(Bstr(u"refused").get()) != E_FAIL) return 5;
  if (manager->put_PCFriendlyName(Bstr(u"refused").get()) != E_FAIL) return 6;
  manager.Reset();
  desc.Reset();
  return StoreDump() == before ? 0 : 7;
}

int ReaderWithoutDefaultManufacturer() {
  const std::string before = StoreDump();
  ComPtr<DIQXKVOCtxMgr> manager;
  if (FAILED(object::CreateInstance<CQXKVOCtxMgr>(
          nullptr, DIQXKVOCtxMgr::kIid, reinterpret_cast<void**>(manager.GetAddressOf())))) {
    return 1;
  }
  object::UniqueBstr name;
  // Construction succeeds and the manager has its fallback name, yet the next check expects an
  // empty collection, without even the manufacturer context.
  if (manager->get_ManufacturerName(name.put()) != S_OK || name.view() != u"Corvanteq") return 2;
  if (ManagerTest::LoadedIds(manager.Get()) != u"") return 3;
  manager.Reset();
  return StoreDump() == before ? 0 : 4;
}

TEST_F(LoadingTest, AReaderOfTheStoreLoadsEverythingAndChangesNothing) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root, to run the reader as nobody";
  }
  BuildAcmeTree();
  // Keys that loading would make (a product class without instances, strings keys) and values
  // it would copy (the manufacturer's install index): the reader's writes are refused.
  SetText(kHklm, u"Software\\Acme\\Photoweave\\CtxMgr\\ProductClasses", u"Ghost", u"Installed");
  // On failure the value printed is the number of the step that failed in the reader.
  EXPECT_EQ(registry::RunAsReader(MachineDatabase(), &ReaderLoadsEverything), 0);
}

TEST_F(LoadingTest, AReaderWithoutDefaultManufacturerFallsBackAndChangesNothing) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root, to run the reader as nobody";
  }
  BuildAcmeTree();
  // Must succeed: with the default manufacturer still registered, the fallback would not be
  // reached.
  ASSERT_EQ(RegDeleteTreeW(
                HKEY_CLASSES_ROOT,
                (u"CLSID\\" + object::GuidToString(CLSID_QXKVOCtxMgr) + u"\\ClassData").c_str()),
            ERROR_SUCCESS);
  // HandleRegPath's create mode tries to write "DefMfg" and the fallback's CtxMgr key.
  EXPECT_EQ(registry::RunAsReader(MachineDatabase(), &ReaderWithoutDefaultManufacturer), 0);
}

}  // namespace
}  // namespace ctxmgr
