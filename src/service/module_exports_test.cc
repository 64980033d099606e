/*
 * Drives the exported entry points as an outside caller would and checks their effects on the lock
 * count, a window, the registry and the deployment files. The lock count and the default setup are
 * shared by the whole process, so the tests that change them put them back.
 */
#include "service/module_exports.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/files/installed_file.h"
#include "platform/messaging/unique_window.h"
#include "platform/object/module_lock.h"
#include "platform/registry/test_store.h"
#include "platform/test_support/temporary_directory.h"
#include "resources/class_registration.h"
#include "service/deployment_files.h"
#include "service/module_registration.h"

namespace ctxmgr::service {
namespace {

// Each of the 8 threads makes 10000 balanced pairs and then keeps one lock, so exactly 8 must
// remain. A lost update would show as another number.
TEST(ModuleExportsTest, TheModuleCanUnloadOnlyWithoutLocks) {
  ASSERT_EQ(object::ModuleLockCount(), 0);
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  // Locks taken and given back on many threads at once leave the count exact.
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 10000; ++i) {
        object::ModuleLock();
        object::ModuleUnlock();
      }
      object::ModuleLock();
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(object::ModuleLockCount(), 8);
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  // Gives back the locks the threads kept, which also leaves the count at 0 for other tests.
  for (int t = 0; t < 8; ++t) object::ModuleUnlock();
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

// Records the call it receives. The test owns it on the stack, so the reference counts are
// constants and Release deletes nothing.
class RecordingHandler : public IWindowMessageHandler {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                               LRESULT* result) override {
    seen_window = window;
    seen = MSG{window, message, wParam, lParam, {}};
    initial_result = *result;
    *result = 42;
    return S_OK;
  }
  HWND seen_window = nullptr;
  MSG seen;
  // Starts at -1, so that a recorded 0 can only come from the window procedure.
  LRESULT initial_result = -1;
};

// Merely satisfies the window's need for an owner; the test calls COMWndProc directly.
class NoHandler : public WindowHandler {
 public:
  LRESULT HandleWindowMessage(HWND, UINT, WPARAM, LPARAM) override { return 0; }
};

TEST(ModuleExportsTest, TheWindowProcedureCallsTheHandlerInTheWindowsWord) {
  NoHandler owner;
  messaging::UniqueWindow window(CreateMessageWindow(&owner));
  ASSERT_NE(window.get(), nullptr);
  EXPECT_EQ(COMWndProc(window.get(), WM_USER, 1, 2), 0);  // no handler: default processing
  RecordingHandler handler;
  // From here on the window's word is set, so the same procedure takes its other branch and
  // returns the handler's 42.
  SetWindowLongPtrW(window.get(), 0, reinterpret_cast<LONG_PTR>(&handler));
  EXPECT_EQ(COMWndProc(window.get(), WM_USER + 5, 7, 9), 42);
  EXPECT_EQ(handler.seen_window, window.get());
  EXPECT_EQ(handler.seen.message, WM_USER + 5);
  EXPECT_EQ(handler.seen.wParam, 7u);
  EXPECT_EQ(handler.seen.lParam, 9);
  EXPECT_EQ(handler.initial_result, 0);
  EXPECT_EQ(GetWindowLongPtrW(window.get(), 1), 0);  // the one word is index 0
}

class ModuleExportsRegistrationTest : public registry::TemporaryStore {};

TEST_F(ModuleExportsRegistrationTest, RegisterAndUnregisterUseTheDefaultSetup) {
  test_support::TemporaryDirectory root("ctxmgr-root");
  // This is a reference to the shared setup, while the next line takes a copy to restore at the
  // end. The root has to be redirected before registration, or the files would go below the
  // default one.
  InstallSetup& setup = DefaultInstallSetup();
  const InstallSetup saved = setup;
  setup.root = root.path();
  EXPECT_FALSE(setup.module_path.empty());  // the running program
  EXPECT_EQ(DllRegisterServer(), S_OK);
  EXPECT_TRUE(ServiceInstalled(root.path()));
  EXPECT_TRUE(resources::ServedClassesRegistered());
  EXPECT_EQ(DllUnregisterServer(), S_OK);
  EXPECT_FALSE(ServiceInstalled(root.path()));
  // False because the ProgID entries are gone; the CLSID keys themselves stay after
  // unregistration.
  EXPECT_FALSE(resources::ServedClassesRegistered());
  setup = saved;
}

}  // namespace
}  // namespace ctxmgr::service
