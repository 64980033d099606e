#include "platform/object/message_table.h"

#include <gtest/gtest.h>

#include "platform/object/hresult.h"

namespace ctxmgr::object {
namespace {

TEST(MessageTableTest, StandardCodesHaveTheirTextsAndOthersNone) {
  struct Case {
    DWORD code;
    std::u16string_view text;
  };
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
    SCOPED_TRACE(testing::Message() << std::hex << c.code);
    EXPECT_EQ(SystemMessageText(c.code), c.text);
  }
}

}  // namespace
}  // namespace ctxmgr::object
