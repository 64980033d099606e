// The change broadcast every manager and every description listens for: the registered window
// message that announces an added or removed context to all top-level windows.
#pragma once

namespace ctxmgr {

inline constexpr char16_t kCtxChangedMessageName[] = u"QX KVO Ctx Changed";

}  // namespace ctxmgr
