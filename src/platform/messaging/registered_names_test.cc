/*
 * Checks the naming rules of registered messages and global atoms through the public calls: case,
 * length limits, counting and reuse of numbers. Both tables live as long as the process, so state
 * carries over from test to test. The atom tests therefore give back each atom they add, while
 * registered message names stay.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/messaging/messaging.h"

namespace ctxmgr {
namespace {

TEST(RegisteredMessageTest, OneNameOneNumberInTheRegisteredRange) {
  const UINT changed = RegisterWindowMessageW(u"QX KVO Ctx Changed");
  EXPECT_GE(changed, kFirstRegisteredNumber);
  EXPECT_LE(changed, kLastRegisteredNumber);
  EXPECT_EQ(RegisterWindowMessageW(u"QX KVO Ctx Changed"), changed);
  EXPECT_EQ(RegisterWindowMessageW(u"qx kvo ctx changed"), changed);
  // Only case is folded; a trailing space makes another name.
  EXPECT_NE(RegisterWindowMessageW(u"QX KVO Ctx Changed "), changed);
  EXPECT_EQ(RegisteredMessageName(changed), u"QX KVO Ctx Changed");
  // WM_USER is 0x0400, below the registered range, so no name can belong to it.
  EXPECT_EQ(RegisteredMessageName(WM_USER), u"");
}

TEST(RegisteredMessageTest, UnusableNamesGetNoNumber) {
  EXPECT_EQ(RegisterWindowMessageW(nullptr), 0u);
  EXPECT_EQ(RegisterWindowMessageW(u""), 0u);
  // 256 units, one over the limit; the name of 255 below is the longest accepted.
  const std::u16string too_long(kMaxAtomNameChars + 1, u'm');
  EXPECT_EQ(RegisterWindowMessageW(too_long.c_str()), 0u);
  const std::u16string longest(kMaxAtomNameChars, u'm');
  EXPECT_NE(RegisterWindowMessageW(longest.c_str()), 0u);
}

TEST(RegisteredMessageTest, ThreadsRegisteringOneNameAgree) {
  // Sized before the threads start, so the references they write through stay valid and each
  // thread has its own element.
  std::vector<UINT> numbers(8);
  std::vector<std::thread> threads;
  for (UINT& number : numbers) {
    threads.emplace_back([&number] { number = RegisterWindowMessageW(u"Raced Name"); });
  }
  for (std::thread& thread : threads) thread.join();
  for (const UINT number : numbers) EXPECT_EQ(number, numbers[0]);
}

std::u16string NameOf(ATOM atom) {
  // Room for the longest name, 255 units and a NUL, so nothing is cut here. An atom that is not
  // held gives length 0 and an empty string.
  char16_t buffer[300];
  const UINT length = GlobalGetAtomNameW(atom, buffer, 300);
  return std::u16string(buffer, length);
}

TEST(GlobalAtomTest, AtomsAreCountedAndFreedAtZero) {
  const ATOM atom = GlobalAddAtomW(u"#Mfg#Class#Inst");
  ASSERT_GE(atom, kFirstRegisteredNumber);
  EXPECT_EQ(GlobalAddAtomW(u"#MFG#class#Inst"), atom);  // the same name, counted twice
  EXPECT_EQ(NameOf(atom), u"#Mfg#Class#Inst");
  EXPECT_EQ(GlobalFindAtomW(u"#mfg#class#inst"), atom);
  EXPECT_EQ(GlobalDeleteAtom(atom), 0);
  // The count went from 2 to 1, so the name is still held.
  EXPECT_EQ(NameOf(atom), u"#Mfg#Class#Inst");
  EXPECT_EQ(GlobalDeleteAtom(atom), 0);
  EXPECT_EQ(NameOf(atom), u"");
  EXPECT_EQ(GlobalFindAtomW(u"#Mfg#Class#Inst"), 0);
  EXPECT_EQ(GlobalDeleteAtom(atom), atom);  // no longer held
}

TEST(GlobalAtomTest, NamesAreCutToTheBufferAndBadArgumentsRefused) {
  const ATOM atom = GlobalAddAtomW(u"abcdef");
  // Filled with x so that the comparison below depends on the NUL being written at index 3.
  char16_t buffer[4] = {u'x', u'x', u'x', u'x'};
  EXPECT_EQ(GlobalGetAtomNameW(atom, buffer, 4), 3u);
  EXPECT_EQ(std::u16string(buffer), u"abc");
  EXPECT_EQ(GlobalGetAtomNameW(atom, buffer, 0), 0u);
  EXPECT_EQ(GlobalGetAtomNameW(atom, nullptr, 4), 0u);
  EXPECT_EQ(GlobalGetAtomNameW(0x0001, buffer, 4), 0u);
  EXPECT_EQ(GlobalAddAtomW(nullptr), 0);
  EXPECT_EQ(GlobalAddAtomW(u""), 0);
  EXPECT_EQ(GlobalAddAtomW(std::u16string(kMaxAtomNameChars + 1, u'a').c_str()), 0);
  EXPECT_EQ(GlobalDeleteAtom(atom), 0);
}

TEST(GlobalAtomTest, AFreedNumberIsTakenAgain) {
  const ATOM first = GlobalAddAtomW(u"first of two");
  GlobalDeleteAtom(first);
  const ATOM second = GlobalAddAtomW(u"second of two");
  // Holds because the search starts from the lowest number: those below were taken when the first
  // atom got this one, and nothing is freed or added in between.
  EXPECT_EQ(second, first);
  EXPECT_EQ(NameOf(second), u"second of two");
  GlobalDeleteAtom(second);
}

}  // namespace
}  // namespace ctxmgr
