/*
 * Runs the messaging calls from end to end: windows get handlers that record what reaches them,
 * messages are posted from this and other threads, and the queue is emptied through GetMessageW,
 * PeekMessageW or DeliverPendingMessages. Tests run on the same thread share its one apartment, so
 * a test takes out what it posted before it ends. The broadcast hook belongs to the whole process
 * and captures locals of the test, so it has to be cleared before they go away.
 */
#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/messaging/messaging.h"
#include "platform/messaging/unique_window.h"

namespace ctxmgr {
namespace {

// NOLINTBEGIN(readability-identifier-naming): a message's parameters as the platform names them
struct Received {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD thread;
};
// NOLINTEND(readability-identifier-naming)

class Recorder : public WindowHandler {
 public:
  LRESULT HandleWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    received.push_back({window, message, wParam, lParam, GetCurrentThreadId()});
    // Differs from the 0 that DispatchMessageW returns when no handler is found, so a 7 proves
    // that the handler ran.
    return 7;
  }
  std::vector<Received> received;
};

// The timeout of 0 makes poll report the present state without waiting.
bool Readable(int fd) {
  pollfd entry{fd, POLLIN, 0};
  return ::poll(&entry, 1, 0) == 1 && (entry.revents & POLLIN) != 0;
}

TEST(MessageLoopTest, PostedMessagesReachTheirWindowInOrderThroughDispatch) {
  Recorder first, second;
  messaging::UniqueWindow a(CreateMessageWindow(&first));
  messaging::UniqueWindow b(CreateMessageWindow(&second));
  ASSERT_TRUE(a && b);
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(PostMessageW(a.get(), WM_USER, 1, 10), TRUE);
  EXPECT_EQ(PostMessageW(b.get(), WM_USER + 1, 2, 20), TRUE);
  EXPECT_EQ(PostMessageW(a.get(), WM_USER + 2, 3, 30), TRUE);
  MSG message;
  // Peeking without removal leaves the message at the front, so GetMessageW below returns the same
  // one.
  ASSERT_EQ(PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE), TRUE);
  EXPECT_EQ(message.message, WM_USER);
  ASSERT_EQ(GetMessageW(&message, nullptr, 0, 0), TRUE);
  EXPECT_EQ(DispatchMessageW(&message), 7);
  // Three were posted and one was dispatched by hand, which leaves one for each window.
  EXPECT_EQ(messaging::DeliverPendingMessages(), 2);
  ASSERT_EQ(first.received.size(), 2u);
  EXPECT_EQ(first.received[0].message, WM_USER);
  EXPECT_EQ(first.received[1].lParam, 30);
  ASSERT_EQ(second.received.size(), 1u);
  EXPECT_EQ(second.received[0].wParam, 2u);
  EXPECT_EQ(messaging::DeliverPendingMessages(), 0);
}

TEST(MessageLoopTest, GetMessageEndsAtQuitWithItsCode) {
  Recorder handler;
  messaging::UniqueWindow window(CreateMessageWindow(&handler));
  PostMessageW(window.get(), WM_USER, 0, 0);
  // Queued behind the WM_USER message, so the loop body runs once before GetMessageW returns
  // FALSE.
  PostQuitMessage(3);
  MSG message;
  int loops = 0;
  while (GetMessageW(&message, nullptr, 0, 0) == TRUE) {
    DispatchMessageW(&message);
    ++loops;
  }
  EXPECT_EQ(loops, 1);
  EXPECT_EQ(message.message, WM_QUIT);
  EXPECT_EQ(message.wParam, 3u);
  EXPECT_EQ(handler.received.size(), 1u);
  // The queue is empty by now; the filter is rejected before the wait, or this call would block.
  EXPECT_EQ(GetMessageW(&message, window.get(), 0, 0), -1);  // filters are refused
}

TEST(MessageLoopTest, DestroyedWindowsGetNothingAndRefusePosts) {
  Recorder handler;
  HWND window = CreateMessageWindow(&handler);
  ASSERT_EQ(PostMessageW(window, WM_USER, 0, 0), TRUE);
  EXPECT_EQ(IsWindow(window), TRUE);
  EXPECT_EQ(DestroyWindow(window), TRUE);
  EXPECT_EQ(IsWindow(window), FALSE);
  EXPECT_EQ(DestroyWindow(window), FALSE);
  EXPECT_EQ(PostMessageW(window, WM_USER, 0, 0), FALSE);
  // The message posted before the window was destroyed is still in the queue. It counts as
  // delivered, but no handler is found for it.
  EXPECT_EQ(messaging::DeliverPendingMessages(), 1);  // taken, not handled
  EXPECT_TRUE(handler.received.empty());
  EXPECT_EQ(CreateMessageWindow(nullptr), nullptr);
}

TEST(MessageLoopTest, TheEventDescriptorIsReadableExactlyWhileMessagesWait) {
  Recorder handler;
  messaging::UniqueWindow window(CreateMessageWindow(&handler));
  const int fd = messaging::ApartmentEventFd();
  ASSERT_GE(fd, 0);
  // Empties the queue first, so that the descriptor's state depends on this test alone.
  messaging::DeliverPendingMessages();
  EXPECT_FALSE(Readable(fd));
  PostMessageW(window.get(), WM_USER, 0, 0);
  // The second post adds no signal, since the descriptor is signalled when the queue goes from
  // empty to one message. It is reset only when the last message is taken, so it stays readable
  // after the first removal below.
  PostMessageW(window.get(), WM_USER, 0, 0);
  EXPECT_TRUE(Readable(fd));
  MSG message;
  ASSERT_EQ(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE), TRUE);
  EXPECT_TRUE(Readable(fd));
  ASSERT_EQ(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE), TRUE);
  EXPECT_FALSE(Readable(fd));
}

TEST(MessageLoopTest, ABroadcastReachesEveryWindowInItsOwnThreadAndTheHookOnce) {
  const UINT changed = RegisterWindowMessageW(u"Loop Test Broadcast");
  std::vector<messaging::Broadcast> hooked;
  // The hook runs on the thread that broadcasts, which is this one, so the vector needs no lock.
  messaging::SetBroadcastHook([&](const messaging::Broadcast& b) { hooked.push_back(b); });

  // A second apartment: a thread with a window that runs its loop until it is told to quit.
  Recorder remote;
  std::promise<DWORD> started;
  std::thread other([&] {
    messaging::UniqueWindow window(CreateMessageWindow(&remote));
    // Set only after the window exists, so once the id arrives here the broadcast is sure to find
    // that window.
    started.set_value(GetCurrentThreadId());
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) == TRUE) DispatchMessageW(&message);
  });
  const DWORD other_thread = started.get_future().get();

  Recorder local_one, local_two;
  messaging::UniqueWindow one(CreateMessageWindow(&local_one));
  messaging::UniqueWindow two(CreateMessageWindow(&local_two));
  // The first parameter is wider than 16 bits, so a value cut short on the way would be noticed.
  EXPECT_EQ(PostMessageW(HWND_BROADCAST, changed, 0x10005, 42), TRUE);
  // Follows the broadcast into the same queue, so the other thread handles the broadcast before
  // its loop ends.
  EXPECT_EQ(PostThreadMessageW(other_thread, WM_QUIT, 0, 0), TRUE);
  // After the join the other thread's records can be read without a lock.
  other.join();
  messaging::SetBroadcastHook(nullptr);

  // The local windows have received nothing until now: their handlers run only when this thread
  // delivers.
  messaging::DeliverPendingMessages();
  for (const Recorder* recorder : {&local_one, &local_two}) {
    ASSERT_EQ(recorder->received.size(), 1u);
    EXPECT_EQ(recorder->received[0].message, changed);
    EXPECT_EQ(recorder->received[0].thread, GetCurrentThreadId());
  }
  ASSERT_EQ(remote.received.size(), 1u);
  EXPECT_EQ(remote.received[0].thread, other_thread);
  EXPECT_EQ(remote.received[0].wParam, 0x10005u);
  EXPECT_EQ(remote.received[0].lParam, 42);
  ASSERT_EQ(hooked.size(), 1u);
  EXPECT_EQ(hooked[0].message, changed);
  EXPECT_EQ(hooked[0].message_name, u"Loop Test Broadcast");
  EXPECT_EQ(hooked[0].wParam, 0x10005u);
  // The thread has ended: its apartment and windows are gone.
  EXPECT_EQ(PostThreadMessageW(other_thread, WM_USER, 0, 0), FALSE);
}

TEST(MessageLoopTest, WindowsOfAnEndedThreadAreGone) {
  Recorder handler;
  HWND window = nullptr;
  // The thread is joined at once, so its windows are already removed when the handle is tried. The
  // handle is not null, only stale.
  std::thread([&] { window = CreateMessageWindow(&handler); }).join();
  EXPECT_EQ(IsWindow(window), FALSE);
  EXPECT_EQ(PostMessageW(window, WM_USER, 0, 0), FALSE);
}

// A handler that destroys its own window and posts again while it runs: nothing is locked
// around it and the second post is refused.
class SelfDestroying : public WindowHandler {
 public:
  LRESULT HandleWindowMessage(HWND window, UINT, WPARAM, LPARAM) override {
    ++calls;
    DestroyWindow(window);
    // The window is gone by this point although its handler is still running, so the post is
    // refused.
    repost = PostMessageW(window, WM_USER, 0, 0);
    return 0;
  }
  int calls = 0;
  // Starts as TRUE, so the FALSE that the test expects can only come from the refused post.
  BOOL repost = TRUE;
};

TEST(MessageLoopTest, AHandlerMayDestroyItsWindowAndPost) {
  SelfDestroying handler;
  HWND window = CreateMessageWindow(&handler);
  PostMessageW(window, WM_USER, 0, 0);
  PostMessageW(window, WM_USER, 0, 0);
  // Both messages are taken, but the first call destroys the window and the second message finds
  // no handler: two delivered, one call.
  EXPECT_EQ(messaging::DeliverPendingMessages(), 2);
  EXPECT_EQ(handler.calls, 1);
  EXPECT_EQ(handler.repost, FALSE);
}

TEST(MessageLoopTest, ManyThreadsPostingToOneWindowLoseNothing) {
  Recorder handler;
  messaging::UniqueWindow window(CreateMessageWindow(&handler));
  constexpr int kThreads = 4;
  constexpr int kEach = 500;
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop changes it while the threads run.
    // The rest can be captured by reference, as the threads are joined before it goes away.
    posters.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) PostMessageW(window.get(), WM_USER, t, i);
    });
  }
  for (std::thread& poster : posters) poster.join();
  // With the posters joined, all 4 * 500 = 2000 messages are queued before the first is delivered.
  EXPECT_EQ(messaging::DeliverPendingMessages(), kThreads * kEach);
  ASSERT_EQ(handler.received.size(), static_cast<std::size_t>(kThreads * kEach));
  // Starts at -1 so that each poster's first message, number 0, fits the rule of one more than the
  // last. Messages of different posters may be mixed; wParam says whose they are.
  std::vector<LPARAM> last(kThreads, -1);
  for (const Received& r : handler.received) {  // each poster's messages stay in its order
    EXPECT_EQ(r.lParam, last[r.wParam] + 1);
    last[r.wParam] = r.lParam;
  }
}

// The text travels in the message itself: a handler reads it while it runs, whatever happened
// to anything the sender named meanwhile, and a broadcast hands it to the hook too.
TEST(MessageLoopTest, TheTextOfAMessageIsWhatItsHandlerReads) {
  class TextRecorder : public WindowHandler {
   public:
    LRESULT HandleWindowMessage(HWND, UINT, WPARAM, LPARAM) override {
      const std::u16string* text = messaging::DispatchedMessageText();
      // Tells a null pointer, recorded as "(none)", from the empty text of a message posted
      // without one.
      texts.push_back(text == nullptr ? u"(none)" : *text);
      return 0;
    }
    std::vector<std::u16string> texts;
  };
  TextRecorder first, second;
  messaging::UniqueWindow a(CreateMessageWindow(&first));
  messaging::UniqueWindow b(CreateMessageWindow(&second));
  std::vector<std::u16string> hooked;
  messaging::SetBroadcastHook(
      [&](const messaging::Broadcast& sent) { hooked.push_back(sent.text); });
  EXPECT_EQ(messaging::PostMessageWithText(HWND_BROADCAST, WM_USER, 0, 0, u"#A#B"), TRUE);
  EXPECT_EQ(messaging::PostMessageWithText(a.get(), WM_USER, 0, 0, u"#A"), TRUE);
  // Posted without text, so the second window must record an empty string here and not the text of
  // the message before it.
  EXPECT_EQ(PostMessageW(b.get(), WM_USER, 0, 0), TRUE);
  // A null handle names no window, so the post is refused and the hook is not run.
  EXPECT_EQ(messaging::PostMessageWithText(nullptr, WM_USER, 0, 0, u"#A"), FALSE);
  messaging::DeliverPendingMessages();
  messaging::SetBroadcastHook({});
  // The broadcast was posted first, so its text comes before the one sent to this window alone.
  EXPECT_EQ(first.texts, (std::vector<std::u16string>{u"#A#B", u"#A"}));
  EXPECT_EQ(second.texts, (std::vector<std::u16string>{u"#A#B", u""}));
  EXPECT_EQ(hooked, (std::vector<std::u16string>{u"#A#B"}));
  // Once the last handler has returned, the thread has no current message again.
  EXPECT_EQ(messaging::DispatchedMessageText(), nullptr);
}

}  // namespace
}  // namespace ctxmgr
