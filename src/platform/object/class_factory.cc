/*
 * Keeps a process-wide list of class objects and creates objects by class ID. CoCreateInstance
 * gets the factory from CoGetClassObject and calls its CreateInstance, which forwards to the
 * creation function the factory was built with. One mutex guards the list and the cookie counter;
 * queries and creation run after it is released, so they may themselves register, revoke or
 * create.
 */
#include "platform/object/class_factory.h"

#include <mutex>
#include <span>
#include <vector>

#include "platform/object/com_object.h"
#include "platform/object/com_ptr.h"
#include "platform/object/guard_memory.h"
#include "platform/object/module_lock.h"

namespace ctxmgr {
namespace {

class FunctionClassFactory : public object::ObjectRoot, public IClassFactory {
 public:
  // A registered factory must not hold the module just by existing; LockServer(TRUE) does so
  // explicitly.
  static constexpr bool kCountsModuleLock = false;
  static constexpr bool kAggregatable = false;
  explicit FunctionClassFactory(object::CreateFunction create) : create_(create) {}

  static std::span<const object::InterfaceEntry> InterfaceMap() {
    static constexpr object::InterfaceEntry kMap[] = {
        object::InterfaceOf<FunctionClassFactory, IClassFactory>(),
    };
    return kMap;
  }

  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    return create_(outer, iid, object);
  }
  HRESULT LockServer(BOOL lock) override {
    if (lock != FALSE) {
      object::ModuleLock();
    } else {
      object::ModuleUnlock();
    }
    return S_OK;
  }

 private:
  object::CreateFunction create_;
};

struct Registration {
  CLSID clsid;
  DWORD cookie;
  ComPtr<IUnknown> factory;
};

// Class objects are registered and used on the service's thread; the lock only keeps a stray
// call from another thread from corrupting the list.
std::mutex registrations_lock;
std::vector<Registration> registrations;
DWORD next_cookie = 1;

}  // namespace

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* factory, DWORD, DWORD, DWORD* cookie) {
  if (factory == nullptr || cookie == nullptr) return E_INVALIDARG;
  std::lock_guard guard(registrations_lock);
  return object::GuardMemory([&] {
    // The entry goes in first: if push_back runs out of memory, neither the counter nor `*cookie`
    // has changed.
    registrations.push_back({clsid, next_cookie, ComPtr<IUnknown>(factory)});
    *cookie = next_cookie++;
    return S_OK;
  });
}

HRESULT CoRevokeClassObject(DWORD cookie) {
  ComPtr<IUnknown> revoked;  // released outside the lock
  std::lock_guard guard(registrations_lock);
  for (auto it = registrations.begin(); it != registrations.end(); ++it) {
    if (it->cookie == cookie) {
      // Moving the pointer out leaves erase nothing to release. `revoked` is declared before the
      // guard and so destroyed after the unlock; a destructor run by that Release can call back
      // here without meeting the held mutex.
      revoked = std::move(it->factory);
      registrations.erase(it);
      return S_OK;
    }
  }
  return E_INVALIDARG;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD, void*, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  ComPtr<IUnknown> factory;
  {
    std::lock_guard guard(registrations_lock);
    // Searched from the newest entry back: with cookies 1 and 2 on one class, 2 answers until it
    // is revoked, then 1 does again.
    for (auto it = registrations.rbegin(); it != registrations.rend(); ++it) {
      if (it->clsid == clsid) {
        // The copy holds its own reference, so a revocation after the unlock cannot destroy the
        // factory before the query below.
        factory = it->factory;
        break;
      }
    }
  }
  if (!factory) return REGDB_E_CLASSNOTREG;
  return factory->QueryInterface(iid, object);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid,
                         void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  ComPtr<IClassFactory> factory;
  HRESULT hr = CoGetClassObject(clsid, context, nullptr, IClassFactory::kIid,
                                reinterpret_cast<void**>(factory.GetAddressOf()));
  // A class object without IClassFactory cannot create anything here, so it is reported as an
  // unregistered class; other failures pass unchanged.
  if (FAILED(hr)) return hr == E_NOINTERFACE ? REGDB_E_CLASSNOTREG : hr;
  return factory->CreateInstance(outer, iid, object);
}

}  // namespace ctxmgr

namespace ctxmgr::object {

HRESULT CreateClassFactory(CreateFunction create, IClassFactory** factory) {
  if (factory == nullptr) return E_POINTER;
  *factory = nullptr;
  if (create == nullptr) return E_INVALIDARG;
  return CreateInstance<FunctionClassFactory>(nullptr, IClassFactory::kIid,
                                              reinterpret_cast<void**>(factory), create);
}

}  // namespace ctxmgr::object
