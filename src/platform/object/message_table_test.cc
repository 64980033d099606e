/*
 * Checks the message table through its three public functions: text lookup, name lookup and the
 * assembled error line. The first two tests run a list of cases through one loop, with known codes
 * beside codes that must yield an empty view. Together they pin down where the lookups differ,
 * since a small plain number has a text as a system error but no name as a result.
 */
#include "platform/object/message_table.h"

#include <gtest/gtest.h>

#include "platform/base/hresult.h"

namespace ctxmgr::object {
namespace {

TEST(MessageTableTest, StandardCodesHaveTheirTextsAndOthersNone) {
  struct Case {
    DWORD code;
    std::u16string_view text;
  };
  // The cases cover each path of the lookup: full result values, FACILITY_WIN32 failures and the
  // plain number 87. The unknown codes miss in different tables: 0x80041234 is sought among the
  // results, 9999 among the system errors.
  const Case cases[] = {
      {static_cast<DWORD>(E_FAIL), u"Unspecified error"},
      {static_cast<DWORD>(E_NOTIMPL), u"Not implemented"},
      {static_cast<DWORD>(E_POINTER), u"Invalid pointer"},
      {static_cast<DWORD>(E_NOINTERFACE), u"No such interface supported"},
      // FACILITY_WIN32 results find the text of their system error code.
      {static_cast<DWORD>(E_INVALIDARG), u"The parameter is incorrect."},
      {static_cast<DWORD>(E_OUTOFMEMORY),
       u"Not enough memory resources are available to complete this operation."},
      {static_cast<DWORD>(HRESULT_FROM_WIN32(2)), u"The system cannot find the file specified."},
      {87, u"The parameter is incorrect."},
      {static_cast<DWORD>(DISP_E_TYPEMISMATCH), u"Type mismatch."},
      {static_cast<DWORD>(MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x1234)), u""},
      {0xFFFFFFFEu, u""},  // the stale result has no platform text
      {static_cast<DWORD>(HRESULT_FROM_WIN32(9999)), u""},
  };
  for (const Case& c : cases) {
    // All cases share one check, so the trace gives the code in hex to tell which one failed.
    SCOPED_TRACE(testing::Message() << std::hex << c.code);
    EXPECT_EQ(SystemMessageText(c.code), c.text);
  }
}

TEST(MessageTableTest, ResultNamesPreferTheResultsOwnNameThenTheSystemErrors) {
  struct Case {
    HRESULT result;
    std::string_view name;
  };
  // HRESULT_FROM_WIN32(5) has the same value as E_ACCESSDENIED, so this row fails if the system
  // errors are searched before the results' own names. The row with FACILITY_ITF and code 2 fails
  // if the low bits are used without checking the facility.
  const Case cases[] = {
      {S_OK, "S_OK"},
      {S_FALSE, "S_FALSE"},
      {E_FAIL, "E_FAIL"},
      {DISP_E_TYPEMISMATCH, "DISP_E_TYPEMISMATCH"},
      // FACILITY_WIN32 results with a name of their own keep it ...
      {E_INVALIDARG, "E_INVALIDARG"},
      {HRESULT_FROM_WIN32(5), "E_ACCESSDENIED"},
      // ... the others take their system error's.
      {HRESULT_FROM_WIN32(2), "ERROR_FILE_NOT_FOUND"},
      {HRESULT_FROM_WIN32(1009), "ERROR_BADDB"},
      {HRESULT_FROM_WIN32(170), "ERROR_BUSY"},
      {HRESULT_FROM_WIN32(9999), ""},
      {MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 2), ""},  // not a system error below FACILITY_ITF
      {2, ""},                                              // a success code, not a system error
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.result);
    EXPECT_EQ(ResultName(c.result), c.name);
  }
}

// Covers the optional parts one at a time: a result's own name, a name taken from the system
// error, no name, and no description. In the last two cases the separator must vanish along with
// the part it introduces.
TEST(MessageTableTest, TheErrorLineNamesTheCodeWhereItHasAName) {
  EXPECT_EQ(ErrorLine(E_INVALIDARG, "--type REG_WORD is not a known type"),
            "error: 0x80070057 E_INVALIDARG: --type REG_WORD is not a known type");
  EXPECT_EQ(ErrorLine(HRESULT_FROM_WIN32(2), "cannot open HKLM\\A"),
            "error: 0x80070002 ERROR_FILE_NOT_FOUND: cannot open HKLM\\A");
  EXPECT_EQ(ErrorLine(MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x1234), "odd"),
            "error: 0x80041234: odd");
  EXPECT_EQ(ErrorLine(E_FAIL, ""), "error: 0x80004005 E_FAIL");
}

}  // namespace
}  // namespace ctxmgr::object
