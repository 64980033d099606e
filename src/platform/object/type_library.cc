/*
 * Searches the caller's table from the front and returns a pointer into it, valid only as long as
 * the table.
 */
#include "platform/object/type_library.h"

namespace ctxmgr::object {

const CoclassInfo* FindCoclassByClassName(std::span<const CoclassInfo> coclasses,
                                          std::u16string_view class_name) {
  // Classes that are not served carry an empty name, which an empty search would match.
  if (class_name.empty()) return nullptr;
  for (const CoclassInfo& coclass : coclasses) {
    if (coclass.class_name == class_name) return &coclass;
  }
  return nullptr;
}

const CoclassInfo* FindCoclassByClsid(std::span<const CoclassInfo> coclasses, REFCLSID clsid) {
  for (const CoclassInfo& coclass : coclasses) {
    if (coclass.clsid == clsid) return &coclass;
  }
  return nullptr;
}

}  // namespace ctxmgr::object
