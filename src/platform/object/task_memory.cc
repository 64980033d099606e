/*
 * Serves task memory from the C heap, turning a zero size into one byte.
 */
#include "platform/object/task_memory.h"

#include <cstdlib>

namespace ctxmgr {

void* CoTaskMemAlloc(std::size_t bytes) { return std::malloc(bytes == 0 ? 1 : bytes); }

void CoTaskMemFree(void* block) { std::free(block); }

}  // namespace ctxmgr
