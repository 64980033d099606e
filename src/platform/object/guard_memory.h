// No exception may cross an interface method: a method whose work allocates (growing a container,
// building a text) runs that work through GuardMemory, so running out of memory answers
// E_OUTOFMEMORY. The work should change the object's state only once its allocations are done,
// so that a failure leaves the object as it was.
#pragma once

#include <new>
#include <stdexcept>
#include <utility>

#include "platform/base/hresult.h"

namespace ctxmgr::object {

template <typename Work>
[[nodiscard]] HRESULT GuardMemory(Work&& work) noexcept {
  try {
    return std::forward<Work>(work)();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::length_error&) {  // a container or text past its largest size
    return E_OUTOFMEMORY;
  }
}

}  // namespace ctxmgr::object
