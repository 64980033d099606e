// The contract between the object runtime and a plug-in module: a shared library in the trusted
// plug-in directory (trusted_directory.h) that exports one C function, kPlugInEntryPoint, of the
// type PlugInClassObjectFunction. The loader calls it with index 0, 1, 2, ... until it answers
// S_FALSE; each S_OK hands out one class ID the module serves and a counted reference to its
// class object (an IClassFactory), which the loader registers with CoRegisterClassObject. Any
// failure ends the listing; what was listed before it stays registered.
//
// A module carries its own copy of the object runtime; what crosses between it and the loading
// program (BSTRs, task memory) is plain malloc memory in both, so either side may free it.
//
// A module's code stays mapped for the life of the process: objects it made may outlive every
// reference to the module, so it is never unloaded.
#pragma once

#include "platform/base/hresult.h"
#include "platform/base/types.h"
#include "platform/object/guid.h"
#include "platform/object/unknown.h"

namespace ctxmgr::plugins {

inline constexpr char kPlugInEntryPoint[] = "CtxMgrPlugInClassObject";

using PlugInClassObjectFunction = HRESULT (*)(ULONG index, CLSID* clsid, IUnknown** class_object);

}  // namespace ctxmgr::plugins
