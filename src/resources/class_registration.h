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

#include "platform/object/hresult.h"

namespace ctxmgr::resources {

// Stops at the first write that fails and returns it as a result code; what was written before
// stays.
HRESULT RegisterServedClasses(std::u16string_view module_path);

// True when every served class has its CLSID key and its ProgID entry.
bool ServedClassesRegistered();

}  // namespace ctxmgr::resources
