/*
 * Checks the computer name call against the host's own name, and the message box call against
 * captured stderr. The expected name is worked out from gethostname at run time, so no particular
 * host is assumed.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/messaging/messaging.h"
#include "platform/text/utf.h"

namespace ctxmgr {
namespace {

TEST(ComputerNameTest, IsTheHostNameUpToItsFirstDotAndFifteenUnits) {
  char host[256] = {};
  ASSERT_EQ(::gethostname(host, sizeof(host) - 1), 0);
  std::string expected(host);
  // Cuts by bytes, which matches the cut by UTF-16 units as long as the host name is ASCII.
  expected = expected.substr(0, expected.find('.')).substr(0, MAX_COMPUTERNAME_LENGTH);
  char16_t buffer[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  ASSERT_EQ(GetComputerNameW(buffer, &size), TRUE);
  EXPECT_EQ(size, expected.size());
  EXPECT_EQ(text::Utf16ToUtf8(buffer), expected);
}

TEST(ComputerNameTest, ASmallBufferGetsTheSizeNeeded) {
  char16_t buffer[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  ASSERT_EQ(GetComputerNameW(buffer, &size), TRUE);
  DWORD small = size;  // no room for the NUL
  EXPECT_EQ(GetComputerNameW(buffer, &small), FALSE);
  EXPECT_EQ(small, size + 1);
  // The size is large enough by now, so the null buffer alone causes this refusal.
  EXPECT_EQ(GetComputerNameW(nullptr, &small), FALSE);
}

TEST(MessageBoxTest, WritesCaptionAndTextToStderr) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxW(nullptr, u"Could not open Service Manager", u"qxctxsvc", MB_OK), IDOK);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "qxctxsvc: Could not open Service Manager\n");
}

}  // namespace
}  // namespace ctxmgr
