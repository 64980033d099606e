// Creation of plug-in objects by class ID. A plug-in class is created through the object
// runtime's class registry (CoCreateInstance); when no class object is registered for it, the
// modules of the trusted plug-in directory (trusted_directory.h) that are not loaded yet are
// checked, loaded and asked for their class objects (plugin_module.h), and the creation is tried
// once more. A registry value names a class ID, never a file: the directory is the only place
// code comes from.
#pragma once

#include <string>
#include <vector>

#include "platform/base/hresult.h"
#include "platform/base/types.h"
#include "platform/object/guid.h"

namespace ctxmgr::plugins {

// CoCreateInstance of `clsid`, loading the trusted modules first when the class is not
// registered. REGDB_E_CLASSNOTREG when no module serves it.
HRESULT CreatePlugInObject(REFCLSID clsid, REFIID iid, void** object);

// What one scan of the trusted directory did, for tools and tests.
struct ScanReport {
  std::string directory_problem;     // the directory was refused (or missing) when set
  std::vector<std::string> loaded;   // module file names loaded by this scan
  std::vector<std::string> refused;  // "name: why" for every module left alone
  struct Served {
    CLSID clsid;
    std::string module;  // the file name of the module that serves it
  };
  std::vector<Served> served;  // every class the modules loaded by this scan registered
};

// Checks and loads every module of the trusted directory that is not loaded yet. Files whose
// names do not end in ".so" are not modules and are passed over.
ScanReport LoadTrustedPlugInModules();

}  // namespace ctxmgr::plugins
