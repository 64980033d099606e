// The manager tests' store: the served classes registered in a temporary store, the default
// manufacturer, a tree of contexts built through the registry calls, and a dump of the whole
// store (keys, last-write times, values) to tell that nothing in it changed.
#pragma once

#include <string>

#include "platform/object/com_ptr.h"
#include "resources/ctxmgr_interfaces.h"
#include "strings/registry_fixture.h"
#include "strings/strings_fixture.h"

namespace ctxmgr {

inline constexpr char16_t kModulePath[] = u"/usr/lib/ctxmgr/qxctxsvc";

class ManagerTest : public RegistryTest {
 protected:
  void SetUp() override;

  static void RegisterClasses();
  // "DefMfg" under the manager class's ClassData key.
  static void SetDefaultManufacturer(const std::u16string& name);

  // The manufacturer Acme: its CtxMgr key with settings and strings; ProductClasses listing
  // Scanner, a value that is not a string (Bad), Printer and Camera; the device instances
  // Scanner\I1, Scanner\I2, Printer\P1, Printer\P2, Camera\C1 (and Bad\X, never loaded); and a
  // manufacturer Other with one product class.
  static void BuildAcmeTree();

  static ComPtr<DIQXKVOCtxMgr> NewManager();

 public:
  // The IDs of the manager's collection in list order, blank-separated.
  static std::u16string LoadedIds(DIQXKVOCtxMgr* manager);
  static std::u16string IdsOfList(IDispatch* list);
};

// Every key below HKEY_LOCAL_MACHINE with its last-write time and values, one per line.
std::string StoreDump();

}  // namespace ctxmgr
