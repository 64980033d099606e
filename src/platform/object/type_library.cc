#include "platform/object/type_library.h"

namespace ctxmgr::object {

const CoclassInfo* FindCoclassByClassName(std::span<const CoclassInfo> coclasses,
                                          std::u16string_view className) {
  if (className.empty()) return nullptr;
  for (const CoclassInfo& coclass : coclasses) {
    if (coclass.class_name == className) return &coclass;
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
