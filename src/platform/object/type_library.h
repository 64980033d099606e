// Records of a type library that the generated interface header fills in: the library itself
// (name, LIBID, version, locale, AppID) and each class it declares (CLSID, ProgIDs, class name
// text, default and source interfaces). Registration and the class factories read them.
#pragma once

#include <span>
#include <string_view>

#include "platform/object/guid.h"

namespace ctxmgr::object {

struct LibraryInfo {
  std::u16string_view name;
  const GUID& libid;
  int major_version;
  int minor_version;
  LCID lcid;
  std::u16string_view appid_name;  // empty when the library names no AppID
  const GUID* appid;
};

struct CoclassInfo {
  std::u16string_view name;  // the coclass, e.g. QXKVOCtxMgr
  const CLSID& clsid;
  std::u16string_view class_name;  // the implementing class, e.g. CQXKVOCtxMgr; empty if not served
  std::u16string_view progid;
  std::u16string_view version_progid;  // the ProgID with the library's major version appended
  std::u16string_view text;            // the class name text registered under the CLSID
  const IID& default_interface;
  const IID* source_interface;  // the outgoing event interface, or null
  bool served;
};

// The record whose `class_name` is `className` (exact), or null.
const CoclassInfo* FindCoclassByClassName(std::span<const CoclassInfo> coclasses,
                                          std::u16string_view class_name);
const CoclassInfo* FindCoclassByClsid(std::span<const CoclassInfo> coclasses, REFCLSID clsid);

}  // namespace ctxmgr::object
