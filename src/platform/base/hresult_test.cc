/*
 * Checks the result-code macros against fixed values: a table of codes is split into severity,
 * facility and code, and system error numbers are wrapped into result codes.
 */
#include "platform/base/hresult.h"

#include <gtest/gtest.h>

namespace ctxmgr {
namespace {

TEST(HresultTest, TakesCodesApart) {
  struct Case {
    HRESULT hr;
    bool failed;
    DWORD severity;
    DWORD facility;
    DWORD code;
  };
  // E_INVALIDARG is 0x80070057: the top bit gives severity 1, the facility bits give 7
  // (FACILITY_WIN32) and the low 16 bits give 0x57.
  const Case cases[] = {
      {S_OK, false, 0, FACILITY_NULL, 0},
      {S_FALSE, false, 0, FACILITY_NULL, 1},
      {E_FAIL, true, 1, FACILITY_NULL, 0x4005},
      {E_INVALIDARG, true, 1, FACILITY_WIN32, 0x57},
      {E_OUTOFMEMORY, true, 1, FACILITY_WIN32, 0x0E},
      {CONNECT_E_ADVISELIMIT, true, 1, FACILITY_ITF, 0x201},
      {DISP_E_TYPEMISMATCH, true, 1, FACILITY_DISPATCH, 5},
      {MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x1234), true, 1, FACILITY_ITF, 0x1234},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.hr);
    EXPECT_EQ(FAILED(c.hr), c.failed);
    EXPECT_EQ(SUCCEEDED(c.hr), !c.failed);
    EXPECT_EQ(HRESULT_SEVERITY(c.hr), c.severity);
    EXPECT_EQ(HRESULT_FACILITY(c.hr), c.facility);
    EXPECT_EQ(HRESULT_CODE(c.hr), c.code);
  }
}

TEST(HresultTest, SystemErrorCodesMapIntoTheirFacility) {
  // Zero has to stay S_OK; adding the severity bit and facility to it would turn a success into a
  // failure.
  EXPECT_EQ(HRESULT_FROM_WIN32(0), S_OK);
  EXPECT_EQ(HRESULT_FROM_WIN32(87), E_INVALIDARG);   // ERROR_INVALID_PARAMETER
  EXPECT_EQ(HRESULT_FROM_WIN32(14), E_OUTOFMEMORY);  // ERROR_OUTOFMEMORY
  // The literal is unsigned because 0x80070002 exceeds the signed 32-bit range.
  EXPECT_EQ(HRESULT_FROM_WIN32(2), static_cast<HRESULT>(0x80070002u));
  // A value that already is a failure result passes through unchanged.
  EXPECT_EQ(HRESULT_FROM_WIN32(static_cast<DWORD>(E_FAIL)), E_FAIL);
}

}  // namespace
}  // namespace ctxmgr
