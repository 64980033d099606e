/*
 * Runs small operations inside a CAPITrace and checks what each leaves as the thread's error
 * record. The main test walks a table: it plants a known record, opens a scope, runs the
 * operation, lets the scope end and only then takes the record. A case that should publish nothing
 * must find the planted record, and the others are compared field by field. The source tells the
 * two ways of publishing apart: the scope's end writes the scope name, SetError the class's
 * ProgID.
 */
#include "foundation/call_scope.h"

#include <gtest/gtest.h>

#include <functional>

#include "foundation/call_scope_names.h"
#include "foundation/error_record_for_tests.h"
#include "platform/registry/test_store.h"

namespace ctxmgr {
namespace {

using test_support::IsPreviousRecord;
using test_support::PublishPreviousRecord;
using test_support::TakeRecord;

// All three IDs differ from GUID_NULL, so a scope opened with a class and the interface has an
// identity and may publish. Only this class gets a ProgID in SetUp.
constexpr CLSID kManagerClass = {0xCA9E0001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
constexpr CLSID kUnregisteredClass = {0xCA9E0002, 0, 0, {0, 0, 0, 0, 0, 0, 0, 2}};
constexpr IID kManagerInterface = {0xCA9E0003, 0, 0, {0, 0, 0, 0, 0, 0, 0, 3}};
// Composes to 0x80040200, a failure whose facility is FACILITY_ITF, the one kind that the end of a
// scope reports.
constexpr HRESULT kInterfaceFailure = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x200);

class CallScopeTest : public registry::TemporaryStore {
 protected:
  // The base call comes first because the ProgID has to be written into the store it sets up.
  void SetUp() override {
    TemporaryStore::SetUp();
    test_support::RegisterProgId(kManagerClass, u"QXKVO.CtxMgr.1");
  }
};

// The body of an operation run inside a scope; returns the result the operation would return.
using Operation = std::function<HRESULT(CAPITrace&)>;

// One table row. The source and description are compared only when `publishes` is true; in the
// other rows they are null and unused.
struct ScopeCase {
  const char* name;
  const char* scope_name;
  CLSID clsid;
  IID iid;
  Operation operation;
  HRESULT returned;
  bool publishes;
  const char16_t* source;       // null: no source
  const char16_t* description;  // null: no description
};

// Writes the result directly, without SetError, so whatever record appears can come only from the
// scope's end.
HRESULT Ends(CAPITrace& scope, HRESULT hr) {
  scope.result = hr;
  return scope.result;
}

// The rows cover three paths: a result set directly, a failure passed to SetError, and scopes that
// lack one or both IDs.
TEST_F(CallScopeTest, ScopesPublishOnlyInterfaceFailuresAndDescribedErrors) {
  const ScopeCase cases[] = {
      {"E_POINTER leaves the previous record", scope_names::kCtxMgrBuildContextID, kManagerClass,
       kManagerInterface, [](CAPITrace& s) { return Ends(s, E_POINTER); }, E_POINTER, false,
       nullptr, nullptr},
      {"E_FAIL leaves the previous record", scope_names::kCtxMgrRemoveContext, kManagerClass,
       kManagerInterface, [](CAPITrace& s) { return Ends(s, E_FAIL); }, E_FAIL, false, nullptr,
       nullptr},
      {"registry failure leaves the previous record", scope_names::kCtxMgrRemoveContext,
       kManagerClass, kManagerInterface,
       [](CAPITrace& s) { return Ends(s, HRESULT_FROM_WIN32(2)); }, HRESULT_FROM_WIN32(2), false,
       nullptr, nullptr},
      {"success leaves the previous record", scope_names::kCtxMgrRemoveContext, kManagerClass,
       kManagerInterface, [](CAPITrace& s) { return Ends(s, S_FALSE); }, S_FALSE, false, nullptr,
       nullptr},
      {"interface failure publishes the scope name as source", scope_names::kCtxMgrRemoveContext,
       kManagerClass, kManagerInterface, [](CAPITrace& s) { return Ends(s, kInterfaceFailure); },
       kInterfaceFailure, true, u"CQXKVOCtxMgr::RemoveContext", nullptr},
      {"interface failure without identity publishes nothing", scope_names::kCtxStringsExpandString,
       GUID_NULL, GUID_NULL, [](CAPITrace& s) { return Ends(s, kInterfaceFailure); },
       kInterfaceFailure, false, nullptr, nullptr},
      {"a null class ID alone is enough to publish nothing", scope_names::kCtxMgrRemoveContext,
       GUID_NULL, kManagerInterface, [](CAPITrace& s) { return Ends(s, kInterfaceFailure); },
       kInterfaceFailure, false, nullptr, nullptr},
      {"SetInvalidArg describes the argument", scope_names::kCtxMgrIniLoad, kManagerClass,
       kManagerInterface,
       [](CAPITrace& s) {
         // SetInvalidArg supplies E_INVALIDARG itself, which is where 0x80070057 in the expected
         // description comes from.
         s.SetInvalidArg("bstrFileName");
         return s.result;
       },
       E_INVALIDARG, true, u"QXKVO.CtxMgr.1", u"CQXKVOCtxMgr::IniLoad: bstrFileName [0x80070057] "},
      {"SetError joins what and detail", scope_names::kCtxMgrIniSave, kManagerClass,
       kManagerInterface,
       [](CAPITrace& s) {
         // E_FAIL is not an interface failure, so the scope's end leaves the record SetError made,
         // with the ProgID as its source.
         s.SetError("WritePrivateProfileString", "state.ini", E_FAIL);
         return s.result;
       },
       E_FAIL, true, u"QXKVO.CtxMgr.1",
       u"CQXKVOCtxMgr::IniSave: WritePrivateProfileString, state.ini [0x80004005] "},
      {"SetError without texts still names the scope", scope_names::kCtxMgrIniSave, kManagerClass,
       kManagerInterface,
       [](CAPITrace& s) {
         // The two spaces before the bracket are both real: one ends the "<scope>: " prefix and
         // the other begins " [0x8007000E] ".
         s.SetError(nullptr, nullptr, E_OUTOFMEMORY);
         return s.result;
       },
       E_OUTOFMEMORY, true, u"QXKVO.CtxMgr.1", u"CQXKVOCtxMgr::IniSave:  [0x8007000E] "},
      {"SetError with a success code only stores it", scope_names::kCtxMgrIniSave, kManagerClass,
       kManagerInterface,
       [](CAPITrace& s) {
         // S_FALSE is a success code, so it becomes the result and the planted record survives.
         s.SetError("nothing", nullptr, S_FALSE);
         return s.result;
       },
       S_FALSE, false, nullptr, nullptr},
      {"SetError of an interface failure is replaced by the scope's end",
       scope_names::kCtxDescsFind, kManagerClass, kManagerInterface,
       [](CAPITrace& s) {
         // Two records are made here: SetError publishes a described one, then the scope's end
         // sees FACILITY_ITF and puts its own in place, with the scope name as source and no
         // description.
         s.SetError("Find", nullptr, kInterfaceFailure);
         return s.result;
       },
       kInterfaceFailure, true, u"CQXKVOCtxDescs::Find", nullptr},
      {"SetError without identity publishes nothing", scope_names::kCtxDescCreateContextInfo,
       GUID_NULL, GUID_NULL,
       [](CAPITrace& s) {
         s.SetError("CoCreateInstance", nullptr, E_FAIL);
         return s.result;
       },
       E_FAIL, false, nullptr, nullptr},
      {"class without ProgID: record without source", scope_names::kDriveMapperGetDrivePrefix,
       kUnregisteredClass, kManagerInterface,
       [](CAPITrace& s) {
         // This class was never registered, so the ProgID lookup finds nothing and the record goes
         // out without a source instead of being dropped.
         s.SetInvalidArg("ContextID");
         return s.result;
       },
       E_INVALIDARG, true, nullptr, u"get_DrivePrefix: ContextID [0x80070057] "},
      {"Trace changes nothing", scope_names::kCtxMgrInitialize, kManagerClass, kManagerInterface,
       [](CAPITrace& s) {
         s.Trace("progress");
         // A null text is fine because Trace has an empty body and never reads its argument.
         s.Trace(nullptr);
         return s.result;
       },
       S_OK, false, nullptr, nullptr},
  };
  for (const ScopeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Planted anew for each row, since TakeRecord clears the record and a row that publishes
    // replaces it.
    PublishPreviousRecord();
    HRESULT returned = S_OK;
    {
      // The inner block matters: the scope's destructor must run before TakeRecord, or the record
      // made at the scope's end would be missed.
      CAPITrace scope(c.scope_name, c.clsid, c.iid);
      EXPECT_EQ(scope.result, S_OK);
      // The result is copied out here because the scope no longer exists when it is compared.
      returned = c.operation(scope);
    }
    EXPECT_EQ(returned, c.returned);
    const auto record = TakeRecord();
    if (!c.publishes) {
      EXPECT_TRUE(IsPreviousRecord(record));
      continue;
    }
    // Stops the test when there is no record, as the checks below dereference it.
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->iid, c.iid);
    if (c.source == nullptr) {
      EXPECT_FALSE(record->source.has_value());
    } else {
      // Compares the text, not the pointers; a missing source counts as unequal.
      EXPECT_EQ(record->source, c.source);
    }
    if (c.description == nullptr) {
      EXPECT_FALSE(record->description.has_value());
    } else {
      EXPECT_EQ(record->description, c.description);
    }
    EXPECT_FALSE(record->help_file.has_value());
    EXPECT_EQ(record->help_context, 0u);
  }
}

// Both scopes end with S_OK, so neither publishes. A null name is accepted and kept as empty text.
TEST_F(CallScopeTest, ScopeKeepsItsNameAsWideText) {
  CAPITrace scope(scope_names::kDriveMapperFinalConstruct, GUID_NULL, GUID_NULL);
  EXPECT_EQ(scope.scope_name(), u"FinalConstruct");
  CAPITrace unnamed(nullptr, kManagerClass, kManagerInterface);
  EXPECT_EQ(unnamed.scope_name(), u"");
}

}  // namespace
}  // namespace ctxmgr
