/*
 * Tests the two publishing functions by reading the thread's record back. For ReportError, a table
 * pairs each call with the source and description it should produce, or with the expectation that
 * the record planted beforehand is still there. PublishErrorInfo is called directly to check
 * fields that are given, fields that are left out, and replacement of an earlier record.
 */
#include "foundation/error_report.h"

#include <gtest/gtest.h>

#include <functional>

#include "foundation/error_record_for_tests.h"
#include "platform/registry/test_store.h"

namespace ctxmgr {
namespace {

using test_support::IsPreviousRecord;
using test_support::PublishPreviousRecord;
using test_support::TakeRecord;

constexpr CLSID kRegisteredClass = {0xE3301001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
// Deliberately given no ProgID, so that a report for it must come out without a source.
constexpr CLSID kUnregisteredClass = {0xE3301002, 0, 0, {0, 0, 0, 0, 0, 0, 0, 2}};
constexpr IID kInterface = {0xE3301003, 0, 0, {0, 0, 0, 0, 0, 0, 0, 3}};
// Composes to 0x80041234, the number expected in the description of the row that uses a message of
// its own.
constexpr HRESULT kInterfaceFailure = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x1234);

// Each test runs against a store in which kRegisteredClass has the ProgID "QXKVO.CtxMgr.1".
class ErrorReportTest : public registry::TemporaryStore {
 protected:
  // The base call sets up the store first, so that the ProgID is written into it.
  void SetUp() override {
    TemporaryStore::SetUp();
    test_support::RegisterProgId(kRegisteredClass, u"QXKVO.CtxMgr.1");
  }
};

// One table row; the source and description are read only when `publishes` is true.
struct ReportCase {
  const char* name;
  std::function<void()> report;
  bool publishes;
  const char16_t* source;  // null: no source
  const char16_t* description;
};

TEST_F(ErrorReportTest, ReportErrorComposesAndPublishesOnlyWhatTheRulesAllow) {
  const ReportCase cases[] = {
      {"empty message",
       [] { ReportError("", E_FAIL, kRegisteredClass, kInterface, "unit.cc", 3, "ts"); }, false,
       nullptr, nullptr},
      {"empty message of an interface code",
       [] {
         // The message is not null, so the facility is never looked at; the empty text alone stops
         // the report.
         ReportError("", kInterfaceFailure, kRegisteredClass, kInterface, nullptr, 0, nullptr);
       },
       false, nullptr, nullptr},
      {"null message takes the standard text",
       [] { ReportError(nullptr, E_FAIL, kRegisteredClass, kInterface, nullptr, 0, nullptr); },
       true, u"QXKVO.CtxMgr.1", u"Unspecified error [0x80004005] "},
      {"null message of an interface code",
       [] {
         ReportError(nullptr, kInterfaceFailure, kRegisteredClass, kInterface, nullptr, 0, nullptr);
       },
       false, nullptr, nullptr},
      {"null message of a code without text",
       [] {
         // The facility bits of this code are 0xFFF, not FACILITY_ITF, so the lookup does take
         // place and it is the missing text that stops the report.
         ReportError(nullptr, static_cast<HRESULT>(0x8FFF1234u), kRegisteredClass, kInterface,
                     nullptr, 0, nullptr);
       },
       false, nullptr, nullptr},
      {"unit without line: no line, no time stamp",
       [] {
         // A line of 0 ends the description after the unit, so the time stamp is dropped although
         // it was given.
         ReportError("went wrong", E_FAIL, kRegisteredClass, kInterface, "unit.cc", 0, "Jan 1");
       },
       true, u"QXKVO.CtxMgr.1", u"went wrong [0x80004005] unit.cc"},
      {"unit, line and time stamp",
       [] {
         ReportError("went wrong", E_INVALIDARG, kRegisteredClass, kInterface, "unit.cc", 12,
                     "Jan 1");
       },
       true, u"QXKVO.CtxMgr.1", u"went wrong [0x80070057] unit.cc:12 Jan 1"},
      {"unit and line without time stamp",
       [] {
         // Only 0 means "no line": -7 is written like any other number, and the space after it
         // stays even with no time stamp to follow.
         ReportError("went wrong", E_FAIL, kRegisteredClass, kInterface, "unit.cc", -7, nullptr);
       },
       true, u"QXKVO.CtxMgr.1", u"went wrong [0x80004005] unit.cc:-7 "},
      {"line without unit is not written",
       [] {
         // With a null unit the description ends after the code, so neither 12 nor "Jan 1"
         // appears.
         ReportError("went wrong", E_FAIL, kRegisteredClass, kInterface, nullptr, 12, "Jan 1");
       },
       true, u"QXKVO.CtxMgr.1", u"went wrong [0x80004005] "},
      {"class without ProgID gives no source",
       [] {
         // An interface-specific code is published when the caller brings its own message; only a
         // null message holds it back.
         ReportError("m", kInterfaceFailure, kUnregisteredClass, kInterface, nullptr, 0, nullptr);
       },
       true, nullptr, u"m [0x80041234] "},
      {"8-bit text is UTF-8",
       [] { ReportError("Grüße", E_FAIL, kRegisteredClass, kInterface, nullptr, 0, nullptr); },
       true, u"QXKVO.CtxMgr.1", u"Grüße [0x80004005] "},
  };
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Planted before each row so that "published nothing" can be told from "published and
    // cleared".
    PublishPreviousRecord();
    c.report();
    const auto record = TakeRecord();
    if (!c.publishes) {
      EXPECT_TRUE(IsPreviousRecord(record));
      continue;
    }
    // The checks below dereference the record, so the test stops here if there is none.
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->iid, kInterface);
    if (c.source == nullptr) {
      EXPECT_FALSE(record->source.has_value());
    } else {
      EXPECT_EQ(record->source, c.source);
    }
    EXPECT_EQ(record->description, c.description);
    EXPECT_FALSE(record->help_file.has_value());
    EXPECT_EQ(record->help_context, 0u);
  }
}

TEST_F(ErrorReportTest, PublishErrorInfoSetsWhatIsGivenAndReplacesTheRecord) {
  PublishPreviousRecord();
  // The description is left out while its neighbours are given, which shows that a null argument
  // skips just its own field.
  ASSERT_EQ(PublishErrorInfo(kInterface, u"src", nullptr, u"help", 9), S_OK);
  auto record = TakeRecord();
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->iid, kInterface);
  EXPECT_EQ(record->source, u"src");
  EXPECT_FALSE(record->description.has_value());
  EXPECT_EQ(record->help_file, u"help");
  EXPECT_EQ(record->help_context, 9u);

  // Even with nothing given a record is made current, so publishing nothing and publishing an
  // empty record are different outcomes.
  ASSERT_EQ(PublishErrorInfo(GUID_NULL, nullptr, nullptr, nullptr, 0), S_OK);
  record = TakeRecord();
  ASSERT_TRUE(record.has_value());
  EXPECT_FALSE(record->source.has_value());
  EXPECT_FALSE(TakeRecord().has_value());  // taking clears it
}

}  // namespace
}  // namespace ctxmgr
