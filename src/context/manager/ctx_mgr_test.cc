/*
 * Exercises a whole CQXKVOCtxMgr on the fixture's store, from creation to its final release. A
 * test first prepares the registry and then creates the manager, because a manager takes its
 * manufacturer and contexts from what it finds there. Results are read through the manager's
 * interfaces and, separately, from the store with Text and StoreDump, so that a value must be both
 * returned and stored in the right key. Tests that need the window, the own context id or the ini
 * path create the concrete class; the others go through DIQXKVOCtxMgr.
 */
#include "context/manager/ctx_mgr.h"

#include <gtest/gtest.h>

#include "context/change_broadcast.h"
#include "context/manager/manager_fixture.h"
#include "context/manager/served_classes.h"
#include "foundation/error_record_for_tests.h"
#include "persistence/ini_thread_context.h"
#include "platform/object/class_factory.h"
#include "platform/object/com_object.h"
#include "platform/object/guid.h"
#include "platform/object/prog_id.h"
#include "platform/object/variant.h"
#include "platform/registry/registry.h"

namespace ctxmgr {
namespace {

// The key under HKEY_CLASSES_ROOT with the value DefMfg, which names the manufacturer a new
// manager starts with.
const std::u16string kClassData =
    u"CLSID\\" + object::GuidToString(CLSID_QXKVOCtxMgr) + u"\\ClassData";

std::u16string Manufacturer(DIQXKVOCtxMgr* manager) {
  object::UniqueBstr name;
  EXPECT_EQ(manager->get_ManufacturerName(name.put()), S_OK);
  return std::u16string(name.view());
}

class CtxMgrTest : public ManagerTest {};

TEST_F(CtxMgrTest, WithoutTheClassRegisteredItFallsBackAndReportsOnce) {
  ASSERT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT,
                           (u"CLSID\\" + object::GuidToString(CLSID_QXKVOCtxMgr)).c_str()),
            ERROR_SUCCESS);
  test_support::PublishPreviousRecord();
  // Taken after the class key is deleted, so that the later comparison shows only what the manager
  // itself would write.
  const std::string before = StoreDump();
  ComPtr<object::ComObject<CQXKVOCtxMgr>> manager;
  ASSERT_EQ(object::CreateObject<CQXKVOCtxMgr>(&manager), S_OK);
  EXPECT_EQ(Manufacturer(manager.Get()), u"Corvanteq");
  // The name and the id fall back although initialization failed, while no context is loaded and
  // the store stays untouched.
  EXPECT_EQ(manager->own_context_id(), u"#Corvanteq");
  EXPECT_EQ(LoadedIds(manager.Get()), u"");
  EXPECT_EQ(StoreDump(), before);
  // Initialize's failure, with the platform's text for E_FAIL.
  const auto record = test_support::TakeRecord();
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->iid, DIQXKVOCtxMgr::kIid);
  ASSERT_TRUE(record->description.has_value());
  EXPECT_NE(record->description->find(u" [0x80004005] "), std::u16string::npos);
  EXPECT_FALSE(record->source.has_value());  // the class, and so its ProgID, is not registered
}

TEST_F(CtxMgrTest, WithoutADefaultManufacturerTheFallbackIsWrittenAndLoaded) {
  ComPtr<object::ComObject<CQXKVOCtxMgr>> manager;
  ASSERT_EQ(object::CreateObject<CQXKVOCtxMgr>(&manager), S_OK);
  // Unlike the case without a class key, the fallback name is now written back as the default, and
  // its CtxMgr key is made.
  EXPECT_EQ(Text(kHkcr, kClassData, u"DefMfg"), u"Corvanteq");
  EXPECT_EQ(Text(kHklm, u"Software\\Corvanteq\\Photoweave\\CtxMgr", u"MfgCtxInfoFile"),
            u"$TargetDir$\\CtxMgr.ini");
  EXPECT_EQ(LoadedIds(manager.Get()), u"#Corvanteq");
  EXPECT_EQ(manager->mfg_ini_path(), u"$TargetDir$\\CtxMgr.ini");  // no TargetDir string
}

TEST_F(CtxMgrTest, ADefaultManufacturerWithoutItsKeyGetsTheKeyMadeOnce) {
  // Names a default manufacturer that has no key under Software yet.
  SetDefaultManufacturer(u"Fresh");
  const ComPtr<DIQXKVOCtxMgr> manager = NewManager();
  EXPECT_EQ(Manufacturer(manager.Get()), u"Fresh");
  EXPECT_EQ(Text(kHklm, u"Software\\Fresh\\Photoweave\\CtxMgr", u"MfgCtxInfoFile"),
            u"$TargetDir$\\CtxMgr.ini");
  EXPECT_EQ(LoadedIds(manager.Get()), u"#Fresh");
  const std::string after_first = StoreDump();
  const ComPtr<DIQXKVOCtxMgr> second = NewManager();
  EXPECT_EQ(StoreDump(), after_first);  // a second manager finds everything and writes nothing
}

TEST_F(CtxMgrTest, OnlyTheDefaultManufacturersContextsAreLoaded) {
  BuildAcmeTree();
  const ComPtr<DIQXKVOCtxMgr> manager = NewManager();
  EXPECT_EQ(Manufacturer(manager.Get()), u"Acme");
  // The tree also holds contexts of "Other", as the second half of the test shows, so their
  // absence here is the manager's choice.
  EXPECT_EQ(LoadedIds(manager.Get()).find(u"Other"), std::u16string::npos);
  SetDefaultManufacturer(u"Other");
  // The changed default takes effect in a manager created after the change.
  const ComPtr<DIQXKVOCtxMgr> other = NewManager();
  EXPECT_EQ(LoadedIds(other.Get()), u"#Other #Other#Thing");
}

// An empty default is different from a missing one: no fallback name takes its place, and calls
// that need the manager's own context fail.
TEST_F(CtxMgrTest, AnEmptyDefaultManufacturerLoadsNothing) {
  SetDefaultManufacturer(u"");
  ComPtr<object::ComObject<CQXKVOCtxMgr>> manager;
  ASSERT_EQ(object::CreateObject<CQXKVOCtxMgr>(&manager), S_OK);
  EXPECT_EQ(Manufacturer(manager.Get()), u"");
  EXPECT_EQ(manager->own_context_id(), u"");
  EXPECT_EQ(LoadedIds(manager.Get()), u"");
  IDispatch* desc = nullptr;
  EXPECT_EQ(manager->GetContextDescription(nullptr, &desc), E_FAIL);
  object::UniqueBstr path;
  // A null id stands for the manager's own context, which is empty here, so there is no path to
  // build.
  EXPECT_EQ(manager->GetRegistryPath(nullptr, QXKVO_RegPathBase, TRUE, nullptr, path.put()),
            E_INVALIDARG);
  EXPECT_EQ(manager->put_PCFriendlyName(Bstr(u"x").get()), E_FAIL);
}

TEST_F(CtxMgrTest, RegistryPathsAndContextIds) {
  BuildAcmeTree();
  const ComPtr<DIQXKVOCtxMgr> manager = NewManager();
  object::UniqueBstr path;
  // An empty id means the manager's own context, here #Acme. TRUE puts "Software\" in front of the
  // path, and the suffix is appended as it is, so it brings its own backslash.
  ASSERT_EQ(manager->GetRegistryPath(Bstr(u"").get(), QXKVO_RegPathBase, TRUE,
                                     Bstr(u"\\CtxMgr").get(), path.put()),
            S_OK);
  EXPECT_EQ(path.view(), u"Software\\Acme\\Photoweave\\CtxMgr");
  // With FALSE the path starts at the manufacturer. The parts A, B and C of the id become
  // manufacturer, product class and device instance.
  ASSERT_EQ(manager->GetRegistryPath(Bstr(u"#A#B#C").get(), QXKVO_RegPathFunctions, FALSE, nullptr,
                                     path.put()),
            S_OK);
  EXPECT_EQ(path.view(), u"A\\Photoweave\\B\\DeviceInstances\\C\\Functions");
  // "#A" has no product class part, so a path that needs one cannot be built.
  EXPECT_EQ(manager->GetRegistryPath(Bstr(u"#A").get(), QXKVO_RegPathProdClass, TRUE, nullptr,
                                     path.put()),
            E_FAIL);
  // QXKVO_RegPathHighestIndex is not accepted as a kind of path, and the result is E_INVALIDARG
  // where the missing part above gave E_FAIL.
  EXPECT_EQ(manager->GetRegistryPath(Bstr(u"#A").get(), QXKVO_RegPathHighestIndex, TRUE, nullptr,
                                     path.put()),
            E_INVALIDARG);
  object::UniqueBstr id;
  // An id is filled from the left: without a product class the instance "C" is dropped too, and
  // "#A" is left.
  ASSERT_EQ(manager->BuildContextID(Bstr(u"A").get(), Bstr(u"").get(), Bstr(u"C").get(), id.put()),
            S_OK);
  EXPECT_EQ(id.view(), u"#A");
  ASSERT_EQ(manager->BuildContextID(Bstr(u"A").get(), Bstr(u"B").get(), Bstr(u"C").get(), id.put()),
            S_OK);
  EXPECT_EQ(id.view(), u"#A#B#C");
  // The manufacturer is the one part that must be given.
  EXPECT_EQ(manager->BuildContextID(nullptr, Bstr(u"B").get(), nullptr, id.put()), E_FAIL);
  EXPECT_EQ(manager->BuildContextID(Bstr(u"A").get(), nullptr, nullptr, nullptr), E_POINTER);
}

TEST_F(CtxMgrTest, SettingsLiveInTheCtxMgrKey) {
  BuildAcmeTree();
  const ComPtr<DIQXKVOCtxMgr> manager = NewManager();
  const std::u16string key = u"Software\\Acme\\Photoweave\\CtxMgr";
  char16_t computer[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  ASSERT_EQ(GetComputerNameW(computer, &size), TRUE);
  object::UniqueBstr name;
  // Nothing is stored yet, so the computer name is returned, the same one the test has just asked
  // the platform for.
  ASSERT_EQ(manager->get_PCFriendlyName(name.put()), S_OK);
  EXPECT_EQ(name.view(), std::u16string_view(computer, size));
  ASSERT_EQ(manager->put_PCFriendlyName(Bstr(u"Front desk").get()), S_OK);
  EXPECT_EQ(Text(kHklm, key, u"PCFriendlyName"), u"Front desk");
  ASSERT_EQ(manager->get_PCFriendlyName(name.put()), S_OK);
  EXPECT_EQ(name.view(), u"Front desk");

  // The 7 is a marker: after the failed call it shows that the output was left alone.
  LONG locale = 7;
  EXPECT_EQ(manager->get_DefaultLocaleID(&locale), E_FAIL);
  EXPECT_EQ(locale, 7);
  ASSERT_EQ(manager->put_DefaultLocaleID(-5), S_OK);
  EXPECT_EQ(Text(kHklm, key, u"DefaultLocaleID"), u"-5");
  // Leading spaces are skipped and the parsing ends at the first character after the digits, so
  // this text reads as 1033.
  SetText(kHklm, key, u"DefaultLocaleID", u"  1033 (en)");
  EXPECT_EQ(manager->get_DefaultLocaleID(&locale), S_OK);
  EXPECT_EQ(locale, 1033);
  EXPECT_EQ(manager->get_DefaultLocaleID(nullptr), E_POINTER);
  EXPECT_EQ(manager->get_PCFriendlyName(nullptr), E_POINTER);
  EXPECT_EQ(manager->get_ManufacturerName(nullptr), E_POINTER);

  // A description forwards its locale to the manager that loaded it.
  ComPtr<IDispatch> found;
  ASSERT_EQ(manager->GetContextDescription(Bstr(u"#Acme#Scanner#I1").get(), found.GetAddressOf()),
            S_OK);
  ComPtr<DIQXKVOCtxDesc> desc;
  ASSERT_EQ(found.As(&desc), S_OK);
  // The value ends up in the manager's CtxMgr key, not in a key of the description
  // #Acme#Scanner#I1.
  ASSERT_EQ(desc->put_DefaultLocaleID(1031), S_OK);
  EXPECT_EQ(Text(kHklm, key, u"DefaultLocaleID"), u"1031");
  EXPECT_EQ(desc->get_DefaultLocaleID(&locale), S_OK);
  EXPECT_EQ(locale, 1031);
  ComPtr<IDispatch> its_manager;
  ASSERT_EQ(desc->get_ContextManager(its_manager.GetAddressOf()), S_OK);
  ComPtr<IDispatch> manager_dispatch;
  // Both sides are compared as IDispatch, because pointers to two different interfaces of one
  // object can differ.
  ASSERT_EQ(manager.As(&manager_dispatch), S_OK);
  EXPECT_EQ(its_manager.Get(), manager_dispatch.Get());
}

TEST_F(CtxMgrTest, ANewManufacturerNameIsWrittenButReloadsNothing) {
  BuildAcmeTree();
  const ComPtr<DIQXKVOCtxMgr> manager = NewManager();
  const std::string before = StoreDump();
  // The name is the current one, so the call succeeds without writing anything.
  EXPECT_EQ(manager->put_ManufacturerName(Bstr(u"Acme").get()), S_OK);
  EXPECT_EQ(StoreDump(), before);
  ComPtr<IDispatch> classes_before;
  ASSERT_EQ(manager->GetProductClasses(classes_before.GetAddressOf()), S_OK);
  EXPECT_EQ(manager->put_ManufacturerName(Bstr(u"Newco").get()), S_OK);
  // The value is in the new manufacturer's key, which works only because the own context id is
  // rebuilt before the write.
  EXPECT_EQ(Text(kHklm, u"Software\\Newco\\Photoweave\\CtxMgr", u"Manufacturer"), u"Newco");
  // The default is left alone, so the next manager created still starts with Acme.
  EXPECT_EQ(Text(kHkcr, kClassData, u"DefMfg"), u"Acme");
  ComPtr<IDispatch> classes_after;
  ASSERT_EQ(manager->GetProductClasses(classes_after.GetAddressOf()), S_OK);
  EXPECT_EQ(IdsOfList(classes_after.Get()), IdsOfList(classes_before.Get()));
  EXPECT_EQ(Manufacturer(manager.Get()), u"Newco");
  object::UniqueBstr path;
  // With a null id the path follows the new name at once, although the loaded contexts are still
  // those of the old one.
  ASSERT_EQ(manager->GetRegistryPath(nullptr, QXKVO_RegPathBase, TRUE, nullptr, path.put()), S_OK);
  EXPECT_EQ(path.view(), u"Software\\Newco\\Photoweave");
}

TEST_F(CtxMgrTest, DescriptionsOutliveTheirManagerAsDescriptionsWithoutOne) {
  BuildAcmeTree();
  ComPtr<DIQXKVOCtxMgr> manager = NewManager();
  ComPtr<IDispatch> found;
  ASSERT_EQ(manager->GetContextDescription(Bstr(u"#Acme#Scanner#I1").get(), found.GetAddressOf()),
            S_OK);
  ComPtr<DIQXKVOCtxDesc> desc;
  ASSERT_EQ(found.As(&desc), S_OK);
  ComPtr<IDispatch> all;
  ASSERT_EQ(manager->get_ContextDescriptions(all.GetAddressOf()), S_OK);
  ComPtr<DIQXKVOCtxDescs> collection;
  ASSERT_EQ(all.As(&collection), S_OK);
  // Releases the manager while the test still holds one description and the collection. Both must
  // go on working without reaching for the manager that is gone.
  manager.Reset();

  IDispatch* gone = nullptr;
  LONG locale = 0;
  // Whatever needs the manager now fails: the way back to it, and the locale, which is kept in the
  // manager's key.
  EXPECT_EQ(desc->get_ContextManager(&gone), E_FAIL);
  EXPECT_EQ(desc->get_DefaultLocaleID(&locale), E_FAIL);
  EXPECT_EQ(desc->put_DefaultLocaleID(1), E_FAIL);
  object::UniqueBstr text;
  ASSERT_EQ(desc->get_DataFileName(text.put()), S_OK);
  EXPECT_EQ(text.view(), u"I1.ini");
  // The description's own data does not depend on the manager, so the variables still expand.
  ASSERT_EQ(desc->ExpandString(Bstr(u"$Serial$/$Model$/$Vendor$").get(), text.put()), S_OK);
  EXPECT_EQ(text.view(), u"sn-I1/S-100/Acme Corp");
  ASSERT_EQ(desc->put_SerialNumber(Bstr(u"after").get()), S_OK);
  // The collection the manager owned is still the caller's, and it too has no manager now.
  ComPtr<IDispatch> loaded;
  ASSERT_EQ(collection->LoadFromRegistry(Bstr(u"#Acme#New").get(), loaded.GetAddressOf()), S_OK);
  ComPtr<DIQXKVOCtxDesc> fresh;
  ASSERT_EQ(loaded.As(&fresh), S_OK);
  EXPECT_EQ(fresh->get_ContextManager(&gone), E_FAIL);
  // The ids are compared without regard to case, and a null output makes the call a plain test for
  // presence.
  EXPECT_EQ(collection->Find(Bstr(u"#acme#scanner#i2").get(), nullptr), S_OK);
}

TEST_F(CtxMgrTest, AManagerNamesItsThreadsStringTableWhileItLives) {
  // Clears the thread's context first, so that the module found next can only have come from the
  // new manager.
  persistence::SetIniThreadContext(nullptr, nullptr);
  ComPtr<DIQXKVOCtxMgr> manager = NewManager();
  EXPECT_EQ(persistence::IniThreadModule(), persistence::ThisModule());
  manager.Reset();
  // The manager's end must take the entry back, so that the thread is not left with a module
  // nobody stands behind.
  EXPECT_EQ(persistence::IniThreadModule(), nullptr);
}

TEST_F(CtxMgrTest, ReleaseTakesDownTheWindowAndConstructionRegistersTheMessage) {
  ComPtr<object::ComObject<CQXKVOCtxMgr>> manager;
  ASSERT_EQ(object::CreateObject<CQXKVOCtxMgr>(&manager), S_OK);
  // Registering the same message name again returns the same number, which lets the test compare
  // the two.
  EXPECT_EQ(manager->change_message(), RegisterWindowMessageW(kCtxChangedMessageName));
  // The handle is kept in a variable because the manager can no longer be asked for it after the
  // release.
  const HWND window = manager->window();
  EXPECT_EQ(IsWindow(window), TRUE);
  // Sends the change message to the manager's own window as well; the GetName call below shows
  // that the manager still answers after handling it.
  PostMessageW(HWND_BROADCAST, manager->change_message(), 0, 0);
  messaging::DeliverPendingMessages();
  object::UniqueBstr name;
  ASSERT_EQ(manager->GetName(name.put()), S_OK);
  EXPECT_EQ(name.view(), u"ContextManager");
  manager.Reset();
  EXPECT_EQ(IsWindow(window), FALSE);
}

TEST_F(CtxMgrTest, AnswersItsInterfacesAndOffersItsEvents) {
  const ComPtr<DIQXKVOCtxMgr> manager = NewManager();
  ComPtr<ISupportErrorInfo> support;
  ASSERT_EQ(manager.As(&support), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(DIQXKVOCtxMgr::kIid), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IQXKVOPropStorage::kIid), S_OK);
  // S_FALSE is the regular answer for an interface without error information, not a failure.
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IConnectionPointContainer::kIid), S_FALSE);
  ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(manager.As(&container), S_OK);
  ComPtr<IConnectionPoint> point;
  EXPECT_EQ(container->FindConnectionPoint(_DIQXKVOCtxMgrEvents::kIid, point.GetAddressOf()), S_OK);
  ComPtr<IQXKVONamedObject> named;
  EXPECT_EQ(manager.As(&named), S_OK);
  ComPtr<IQXKVOPropStorage> storage;
  ASSERT_EQ(manager.As(&storage), S_OK);
  EXPECT_EQ(storage->IniSave(nullptr, nullptr, -1), E_INVALIDARG);  // no state file yet
  ComPtr<IQXKVOObjStatus> status;
  EXPECT_EQ(manager.As(&status), E_NOINTERFACE);
}

// What a caller through IDispatch (the bus, a script) sees: the members by name from the type
// library, the description reached through the manager.
TEST_F(CtxMgrTest, TheManagerAndItsDescriptionsAnswerThroughDispatch) {
  BuildAcmeTree();
  const ComPtr<DIQXKVOCtxMgr> manager = NewManager();
  ComPtr<IDispatch> dispatch;
  ASSERT_EQ(manager.As(&dispatch), S_OK);
  // Written in lower case to show that member names are matched without regard to case. The cast
  // is needed because GetIDsOfNames takes pointers to non-const text.
  LPOLESTR name = const_cast<LPOLESTR>(u"getcontextdescription");
  DISPID dispid = 0;
  ASSERT_EQ(dispatch->GetIDsOfNames(GUID_NULL, &name, 1, 0, &dispid), S_OK);
  EXPECT_EQ(dispid, 8);
  object::UniqueVariant argument;
  // The variant owns the string allocated here and frees it; params below only points to the
  // variant, which must therefore outlive the call.
  argument.get()->vt = VT_BSTR;
  argument.get()->bstrVal = SysAllocString(u"#Acme#Camera#C1");
  DISPPARAMS params{argument.get(), nullptr, 1, 0};
  object::UniqueVariant result;
  ASSERT_EQ(dispatch->Invoke(dispid, GUID_NULL, 0, DISPATCH_METHOD, &params, result.put(), nullptr,
                             nullptr),
            S_OK);
  ASSERT_EQ(result.type(), VT_DISPATCH);
  // Takes a reference of its own, next to the one that result keeps and gives up at the end of the
  // test.
  ComPtr<IDispatch> desc(result.get()->pdispVal);
  name = const_cast<LPOLESTR>(u"DataFileName");
  ASSERT_EQ(desc->GetIDsOfNames(GUID_NULL, &name, 1, 0, &dispid), S_OK);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  object::UniqueVariant data_file;
  ASSERT_EQ(desc->Invoke(dispid, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, data_file.put(),
                         nullptr, nullptr),
            S_OK);
  ASSERT_EQ(data_file.type(), VT_BSTR);
  EXPECT_EQ(object::BstrView(data_file.get()->bstrVal), u"C1.ini");
}

TEST_F(CtxMgrTest, ServedClassesAreCreatedByClassIdAndProgId) {
  BuildAcmeTree();
  // Kept in a variable so that the classes stay served through all the calls below.
  const ServedClassObjects served;
  ASSERT_EQ(served.result(), S_OK);
  // The manager is asked for both with and without the version number in its ProgID; both names
  // must lead to a class that can be created.
  for (const char16_t* prog_id :
       {u"QXKVO.CtxMgr", u"QXKVO.CtxMgr.1", u"QXKVO.CtxDescs", u"QXKVO.CtxDesc",
        u"QXKVO.CtxStrings", u"QXKVO.CtxString", u"QXKVO.DriveMapper"}) {
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(prog_id, &clsid), S_OK);
    ComPtr<IDispatch> object;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IDispatch::kIid,
                               reinterpret_cast<void**>(object.GetAddressOf())),
              S_OK);
  }
  ComPtr<DIQXKVOCtxMgr> manager;
  // Asks for the manager's own interface by class id, and then checks the name to show that the
  // served manager has read the same store.
  ASSERT_EQ(CoCreateInstance(CLSID_QXKVOCtxMgr, nullptr, CLSCTX_LOCAL_SERVER, DIQXKVOCtxMgr::kIid,
                             reinterpret_cast<void**>(manager.GetAddressOf())),
            S_OK);
  EXPECT_EQ(Manufacturer(manager.Get()), u"Acme");
}

}  // namespace
}  // namespace ctxmgr
