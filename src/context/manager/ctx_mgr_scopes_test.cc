// Every operation opens the call scope its contract names, with its class's identity, records
// its result where the contract says so, and publishes no error information for the failures
// it has (none of them is interface-specific).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "context/manager/ctx_mgr.h"
#include "context/manager/manager_fixture.h"
#include "descriptions/ctx_desc.h"
#include "foundation/call_scope.h"
#include "foundation/error_record_for_tests.h"
#include "platform/object/com_object.h"
#include "platform/profile/temporary_folder_for_tests.h"
#include "platform/text/utf.h"

namespace ctxmgr {
namespace {

// A copy of what a scope held when it ended; the scope object itself is gone by the time a test
// looks at the list.
struct Observed {
  std::string name;
  HRESULT result;
  CLSID clsid;
  IID iid;
};

// Shared by the observer, a plain function that can carry no state of its own, and the tests. It
// keeps growing until a test clears it, so each test does so before the calls it wants to examine.
std::vector<Observed>& ObservedScopes() {
  static std::vector<Observed> scopes;
  return scopes;
}

// Runs as a scope ends, so the result is final and nested scopes are listed before the one that
// encloses them.
void Observe(const CAPITrace& scope) {
  ObservedScopes().push_back(
      {text::Utf16ToUtf8(scope.scope_name()), scope.result, scope.clsid(), scope.iid()});
}

// The observer is installed after the base fixture is set up and removed before it is torn down,
// so scopes opened by that work are not recorded.
class ScopesTest : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    SetScopeObserver(&Observe);
  }
  void TearDown() override {
    SetScopeObserver(nullptr);
    ManagerTest::TearDown();
  }
};

// One operation to call and the scope expected from it. With records false, the scope must still
// hold S_OK whatever the call returned.
struct Row {
  const char* scope;
  bool records;  // the scope holds the operation's result
  std::function<HRESULT()> call;
};

TEST_F(ScopesTest, ManagerOperationsOpenTheirScopes) {
  BuildAcmeTree();
  const ComPtr<DIQXKVOCtxMgr> manager = NewManager();
  // A state file to save to and load from; without one the two report the missing name
  // (ctx_mgr_state_file_test.cc).
  const profile::TemporaryFolder folder;
  const std::u16string state_file = text::Utf8ToUtf16(folder.File("state.ini"));
  DIQXKVOCtxMgr* m = manager.Get();
  // Output slots shared by all rows, which capture them by reference. They must be emptied after
  // each call, or the next one would overwrite a string or reference still owned here.
  BSTR text = nullptr;
  LONG number = 0;
  IDispatch* object = nullptr;
  const auto release = [&] {
    SysFreeString(text);
    text = nullptr;
    if (object != nullptr) object->Release();
    object = nullptr;
  };
  // The rows run in order on one manager, so a row sees what earlier ones changed.
  const std::vector<Row> rows = {
      {"CQXKVOCtxMgr::get_ManufacturerName", false, [&] { return m->get_ManufacturerName(&text); }},
      {"CQXKVOCtxMgr::put_ManufacturerName", true,
       [&] { return m->put_ManufacturerName(Bstr(u"Acme").get()); }},
      {"CQXKVOCtxMgr::put_ManufacturerName", true,
       [&] { return m->put_ManufacturerName(nullptr); }},
      {"CQXKVOCtxMgr::get_PCFriendlyName", false, [&] { return m->get_PCFriendlyName(&text); }},
      {"CQXKVOCtxMgr::put_PCFriendlyName", false, [&] { return m->put_PCFriendlyName(nullptr); }},
      {"CQXKVOCtxMgr::get_DefaultLocaleID", false, [&] { return m->get_DefaultLocaleID(&number); }},
      {"CQXKVOCtxMgr::put_DefaultLocaleID", false, [&] { return m->put_DefaultLocaleID(9); }},
      {"CQXKVOCtxMgr::get_ContextDescriptions", true,
       [&] { return m->get_ContextDescriptions(nullptr); }},
      {"CQXKVOCtxMgr::BuildContextID", false,
       [&] { return m->BuildContextID(nullptr, nullptr, nullptr, &text); }},
      {"CQXKVOCtxMgr::GetRegistryPath", true,
       [&] { return m->GetRegistryPath(nullptr, QXKVO_RegPathInstanceID, 1, nullptr, &text); }},
      {"CQXKVOCtxMgr::GetContextDescription", true,
       [&] { return m->GetContextDescription(Bstr(u"#No").get(), &object); }},
      {"CQXKVOCtxMgr::GetNextInstallIndex", true,
       [&] { return m->GetNextInstallIndex(Bstr(u"#Acme#Scanner").get(), &number); }},
      {"CQXKVOCtxMgr::ExpandString", true,
       [&] { return m->ExpandString(Bstr(u"#No").get(), Bstr(u"x").get(), &text); }},
      {"CQXKVOCtxMgr::GetDeviceInstances", true,
       [&] { return m->GetDeviceInstances(Bstr(u"x").get(), &object); }},
      {"CQXKVOCtxMgr::GetProductClasses", true, [&] { return m->GetProductClasses(&object); }},
      {"CQXKVOCtxMgr::BeginNewContext", true,
       [&] { return m->BeginNewContext(nullptr, nullptr, nullptr, &object); }},
      {"CQXKVOCtxMgr::EndNewContext", true, [&] { return m->EndNewContext(nullptr); }},
      {"CQXKVOCtxMgr::RemoveContext", true, [&] { return m->RemoveContext(nullptr); }},
      {"CQXKVOCtxMgr::IniSave", true,
       [&] {
         // The storage interface belongs to the same object, and its scopes are still expected to
         // carry the manager's class and DIQXKVOCtxMgr as the interface.
         ComPtr<IQXKVOPropStorage> storage;
         manager.As(&storage);
         return storage->IniSave(Bstr(state_file).get(), nullptr, -1);
       }},
      {"CQXKVOCtxMgr::IniLoad", true,
       [&] {
         ComPtr<IQXKVOPropStorage> storage;
         manager.As(&storage);
         // Reads the file that the IniSave row has just written, so the two rows cannot change
         // places.
         return storage->IniLoad(Bstr(state_file).get(), nullptr, -1);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.scope);
    ObservedScopes().clear();
    // Leaves a known error record in place. Finding the same one after the call shows that the
    // operation neither replaced nor cleared it.
    test_support::PublishPreviousRecord();
    const HRESULT returned = row.call();
    release();
    // Searched by name because one call can record several scopes: ExpandString also records the
    // GetContextDescription it calls, and that one ends first.
    const auto found = std::find_if(ObservedScopes().begin(), ObservedScopes().end(),
                                    [&](const Observed& o) { return o.name == row.scope; });
    // Stops the test here, since the next checks dereference the iterator.
    ASSERT_NE(found, ObservedScopes().end());
    EXPECT_EQ(found->clsid, CLSID_QXKVOCtxMgr);
    EXPECT_EQ(found->iid, DIQXKVOCtxMgr::kIid);
    EXPECT_EQ(found->result, row.records ? returned : S_OK);
    EXPECT_TRUE(test_support::IsPreviousRecord(test_support::TakeRecord()));
  }
}

TEST_F(ScopesTest, ConstructionLoadingAndReleaseOpenTheirScopesInOrder) {
  BuildAcmeTree();
  ObservedScopes().clear();
  ComPtr<DIQXKVOCtxMgr> manager = NewManager();
  std::vector<std::string> manager_scopes;
  // Keeps the first eight scopes of the manager itself and passes over those of descriptions,
  // strings and the collection that end in between.
  for (const Observed& o : ObservedScopes()) {
    if (o.name.rfind("CQXKVOCtxMgr::", 0) == 0 && manager_scopes.size() < 8) {
      manager_scopes.push_back(o.name);
    }
  }
  // Scopes end inner first: HandleRegPath, then the loading, then Initialize, FinalConstruct.
  const std::vector<std::string> expected = {
      "CQXKVOCtxMgr::HandleRegPath",        "CQXKVOCtxMgr::HandleRegPath",
      "CQXKVOCtxMgr::CreateCtxDesc",        "CQXKVOCtxMgr::CreateCtxDesc",
      "CQXKVOCtxMgr::CreateCtxDesc",        "CQXKVOCtxMgr::CreateCtxDesc",
      "CQXKVOCtxMgr::LoadInstanceCtxDescs", "CQXKVOCtxMgr::CreateCtxDesc"};
  // After the two HandleRegPath scopes come #Acme, #Acme#Scanner, I1 and I2. Only then does
  // LoadInstanceCtxDescs end for Scanner, and the eighth scope belongs to #Acme#Printer.
  EXPECT_EQ(manager_scopes, expected);
  EXPECT_EQ(ObservedScopes().back().name, "CQXKVOCtxMgr::FinalConstruct");
  // Reads the shared list at the time of the call, so it also serves after the list is cleared
  // below.
  const auto count = [](const char* name) {
    return std::count_if(ObservedScopes().begin(), ObservedScopes().end(),
                         [&](const Observed& o) { return o.name == name; });
  };
  EXPECT_EQ(count("CQXKVOCtxMgr::Initialize"), 1);
  EXPECT_EQ(count("CQXKVOCtxMgr::LoadCtxDescsFromRegistry"), 1);
  EXPECT_EQ(count("CQXKVOCtxMgr::LoadProductClassCtxDescs"), 1);
  // Once for each product class. The nines that follow are the manufacturer, three classes and
  // five instances.
  EXPECT_EQ(count("CQXKVOCtxMgr::LoadInstanceCtxDescs"), 3);
  EXPECT_EQ(count("CQXKVOCtxMgr::CreateCtxDesc"), 9);
  EXPECT_EQ(count("CQXKVOCtxDesc::FinalConstruct"), 9);
  EXPECT_EQ(count("CQXKVOCtxDescs::FinalConstruct"), 1);
  EXPECT_EQ(count("CQXKVOCtxDescs::Find"), 9);
  EXPECT_EQ(count("CQXKVOCtxStrings::AddFromRegistry"), 9);
  for (const Observed& o : ObservedScopes()) {
    if (o.name.rfind("CQXKVOCtxDesc::", 0) == 0) {
      EXPECT_EQ(o.clsid, CLSID_QXKVOCtxDesc);
      EXPECT_EQ(o.iid, DIQXKVOCtxDesc::kIid);
    } else if (o.name.rfind("CQXKVOCtxDescs::", 0) == 0) {
      EXPECT_EQ(o.clsid, CLSID_QXKVOCtxDescs);
      EXPECT_EQ(o.iid, DIQXKVOCtxDescs::kIid);
    }
  }
  ObservedScopes().clear();
  // Drops the last reference, so the whole release runs within this statement and the list then
  // holds nothing else.
  manager.Reset();
  // The collection's scope ends after those of the descriptions it releases.
  EXPECT_EQ(ObservedScopes().front().name, "CQXKVOCtxDesc::FinalRelease");
  EXPECT_EQ(count("CQXKVOCtxDesc::FinalRelease"), 9);
  EXPECT_EQ(count("CQXKVOCtxDescs::FinalRelease"), 1);
  EXPECT_EQ(ObservedScopes().back().name, "CQXKVOCtxMgr::FinalRelease");
}

}  // namespace
}  // namespace ctxmgr
