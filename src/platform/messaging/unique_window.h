// UniqueWindow owns a hidden message window of the calling thread and destroys it when it goes,
// so that no message is dispatched to a handler that is gone.
#pragma once

#include "platform/messaging/messaging.h"

namespace ctxmgr::messaging {

class UniqueWindow {
 public:
  UniqueWindow() = default;
  explicit UniqueWindow(HWND window) : window_(window) {}
  ~UniqueWindow() { reset(); }
  UniqueWindow(const UniqueWindow&) = delete;
  UniqueWindow& operator=(const UniqueWindow&) = delete;

  HWND get() const { return window_; }
  explicit operator bool() const { return window_ != nullptr; }
  void reset(HWND window = nullptr) {
    if (window_ != nullptr) DestroyWindow(window_);
    window_ = window;
  }

 private:
  HWND window_ = nullptr;
};

}  // namespace ctxmgr::messaging
