// watch in one process: a thread watches while this thread changes contexts through a manager
// of its own; the watcher prints each change once the broadcast reaches its loop.
#include "watch_events.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "context_session.h"
#include "platform/object/bstr.h"
#include "platform/registry/store_location.h"
#include "platform/test_support/temporary_directory.h"

namespace ctxmgr::cli {
namespace {

TEST(WatchEventsTest, PrintsEachChangeOfAnotherManagerInOrder) {
  const test_support::TemporaryDirectory store("ctxmgr-watch");
  ASSERT_TRUE(registry::UseStateDirectory(store.path()));
  std::promise<void> listening;
  Outcome watched;
  testing::internal::CaptureStdout();
  std::thread watcher(
      [&] { watched = WatchContextChanges(2, false, [&] { listening.set_value(); }); });
  listening.get_future().wait();
  ComPtr<DIQXKVOCtxMgr> manager;
  ASSERT_EQ(OpenManager(&manager).code(), S_OK);
  ComPtr<IDispatch> desc;
  const object::UniqueBstr id = object::UniqueBstr::From(u"#Corvanteq#Camera#C1");
  ASSERT_EQ(manager->BeginNewContext(id.get(), nullptr, nullptr, desc.GetAddressOf()), S_OK);
  ASSERT_EQ(manager->EndNewContext(desc.Get()), S_OK);
  ASSERT_EQ(manager->RemoveContext(id.get()), S_OK);
  watcher.join();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "added #Corvanteq#Camera#C1\nremoved #Corvanteq#Camera#C1\n");
  EXPECT_EQ(watched.code(), S_OK);
}

}  // namespace
}  // namespace ctxmgr::cli
