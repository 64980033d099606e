// How a long operation tells its caller how far it has come, without printing anything itself:
// it calls the caller's function with the items done and their total (0 while the total is not
// known). The caller decides whether and how to show it.
#pragma once

#include <cstdint>
#include <functional>

namespace ctxmgr {

using ProgressCallback = std::function<void(std::uint64_t done, std::uint64_t total)>;

}  // namespace ctxmgr
