// The class objects of the served classes, registered for creation by class ID for as long as a
// ServedClassObjects lives: CoCreateInstance (and, once the class entries are in HKCR, creation
// by ProgID) then makes managers, descriptions, collections, strings and drive mappers in this
// process.
#pragma once

#include <vector>

#include "platform/base/hresult.h"
#include "platform/base/types.h"

namespace ctxmgr {

class ServedClassObjects {
 public:
  ServedClassObjects();
  ~ServedClassObjects();
  ServedClassObjects(const ServedClassObjects&) = delete;
  ServedClassObjects& operator=(const ServedClassObjects&) = delete;

  // S_OK when every class object was registered; else the first failure.
  HRESULT result() const { return result_; }

 private:
  HRESULT result_ = S_OK;
  std::vector<DWORD> cookies_;
};

}  // namespace ctxmgr
