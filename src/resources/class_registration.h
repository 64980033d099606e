// The class entries of the served classes in HKEY_CLASSES_ROOT, written from the type library's
// class records: through them the ProgIDs resolve, error records name their source, and the
// manager finds its own class (and its "DefMfg" under ClassData).
//
// For each served class, with ClassGUID its braced CLSID and ProgID its programmatic identifier:
//   ProgID.1                    = class text;  CLSID = ClassGUID
//   ProgID                      = class text;  CLSID = ClassGUID, CurVer = ProgID.1
//   CLSID\ClassGUID             = class text;  ProgID = ProgID.1, VersionIndependentProgID =
//                                 ProgID, Programmable, LocalServer32 = module (ThreadingModel
//                                 "Apartment"), TypeLib = the library's GUID; value AppID
// The CLSID key is replaced on registration, except its ClassData subkey, which holds the
// machine's settings of the class and is kept.
#pragma once

#include <string_view>
#include <vector>

#include "platform/base/hresult.h"

namespace ctxmgr::resources {

// Stops at the first write that fails and returns it as a result code; what was written before
// stays.
[[nodiscard]] HRESULT RegisterServedClasses(std::u16string_view module_path);

// True when every served class has its CLSID key and its ProgID entry.
bool ServedClassesRegistered();

// Whether each served class has its CLSID key and its ProgID entry, in the type library's order.
struct ServedClassState {
  std::u16string_view class_name;  // CQXKVOCtxMgr
  std::u16string_view progid;      // QXKVO.CtxMgr
  bool registered = false;
};
std::vector<ServedClassState> ServedClassStates();

// Removes what RegisterServedClasses wrote: the ProgID entries whole, and everything in each
// CLSID key but its ClassData subkey (the machine's settings of the class, such as "DefMfg"),
// so the CLSID keys stay. Entries already gone are no failure. Stops at the first removal that
// fails and returns it as a result code.
HRESULT UnregisterServedClasses();

}  // namespace ctxmgr::resources
