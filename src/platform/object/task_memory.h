// Task memory: blocks that one party allocates and another frees, such as the texts that
// StringFromCLSID and ProgIDFromCLSID hand out.
#pragma once

#include <cstddef>

namespace ctxmgr {

void* CoTaskMemAlloc(std::size_t bytes);
void CoTaskMemFree(void* block);

}  // namespace ctxmgr
