/*
 * Frees an EXCEPINFO's strings and zeroes the record, so a second clearing frees nothing.
 */
#include "platform/object/dispatch.h"

namespace ctxmgr::object {

void ClearExcepInfo(EXCEPINFO* info) {
  if (info == nullptr) return;
  SysFreeString(info->bstrSource);
  SysFreeString(info->bstrDescription);
  SysFreeString(info->bstrHelpFile);
  *info = EXCEPINFO{};
}

}  // namespace ctxmgr::object
