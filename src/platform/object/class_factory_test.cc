/*
 * Runs creation by class ID from registration to revocation, then aggregation and module locking
 * through a factory. Both tests register under the same class ID in the process-wide list, so each
 * revokes its own cookies before it ends; an entry left behind would answer the other test's
 * lookups.
 */
#include "platform/object/class_factory.h"

#include <gtest/gtest.h>

#include "platform/object/com_object.h"
#include "platform/object/com_ptr.h"
#include "platform/object/module_lock.h"

namespace ctxmgr::object {
namespace {

struct ITestProbe : IUnknown {
  static constexpr GUID kIid = {0xFAC70001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
  virtual LONG Value() = 0;
};

// The value is part of the type, so reading it back tells which registration created the object.
template <LONG kValue>
class Probe : public ObjectRoot, public ITestProbe {
 public:
  static std::span<const InterfaceEntry> InterfaceMap() {
    static constexpr InterfaceEntry kMap[] = {InterfaceOf<Probe, ITestProbe>()};
    return kMap;
  }
  LONG Value() override { return kValue; }
};

// An outer object that is nothing but an identity, for aggregation through a factory.
class Shell : public ObjectRoot, public IUnknown {
 public:
  static std::span<const InterfaceEntry> InterfaceMap() {
    static constexpr InterfaceEntry kMap[] = {InterfaceOf<Shell, IUnknown>()};
    return kMap;
  }
};

constexpr CLSID kProbeClass = {0xFAC7C1A5, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};

// The local reference goes away on return; from then on the registration keeps the factory alive,
// until the returned cookie is revoked.
DWORD Register(CreateFunction create) {
  ComPtr<IClassFactory> factory;
  EXPECT_EQ(CreateClassFactory(create, factory.GetAddressOf()), S_OK);
  DWORD cookie = 0;
  EXPECT_EQ(CoRegisterClassObject(kProbeClass, factory.Get(), CLSCTX_LOCAL_SERVER,
                                  REGCLS_MULTIPLEUSE, &cookie),
            S_OK);
  return cookie;
}

// Folds both outcomes into one number: the probe's value, or the failed HRESULT. The two cannot be
// confused, since failure codes are negative and the probes read here return 1 or 2.
LONG CreateAndRead() {
  ComPtr<ITestProbe> probe;
  const HRESULT hr = CoCreateInstance(kProbeClass, nullptr, CLSCTX_ALL, ITestProbe::kIid,
                                      reinterpret_cast<void**>(probe.GetAddressOf()));
  return SUCCEEDED(hr) ? probe->Value() : hr;
}

TEST(ClassFactoryTest, CreatesByClassIdWhileRegisteredAndLaterRegistrationsHideEarlierOnes) {
  EXPECT_EQ(CreateAndRead(), REGDB_E_CLASSNOTREG);
  const DWORD first = Register(&CreateInstance<Probe<1>>);
  EXPECT_EQ(CreateAndRead(), 1);
  const DWORD second = Register(&CreateInstance<Probe<2>>);
  EXPECT_EQ(CreateAndRead(), 2);
  EXPECT_EQ(CoRevokeClassObject(second), S_OK);
  EXPECT_EQ(CreateAndRead(), 1);
  EXPECT_EQ(CoRevokeClassObject(first), S_OK);
  EXPECT_EQ(CreateAndRead(), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CoRevokeClassObject(first), E_INVALIDARG);

  // Starts out non-null, so that the null seen afterwards proves the failed call cleared it.
  void* object = &object;
  EXPECT_EQ(CoCreateInstance(kProbeClass, nullptr, CLSCTX_ALL, ITestProbe::kIid, &object),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);
  DWORD cookie = 0;
  EXPECT_EQ(CoRegisterClassObject(kProbeClass, nullptr, CLSCTX_ALL, 0, &cookie), E_INVALIDARG);
}

TEST(ClassFactoryTest, FactoryAggregatesAndLocksTheModule) {
  const DWORD cookie = Register(&CreateInstance<Probe<3>>);
  ComPtr<IUnknown> outer;
  ASSERT_EQ(CreateInstance<Shell>(nullptr, IUnknown::kIid,
                                  reinterpret_cast<void**>(outer.GetAddressOf())),
            S_OK);
  ComPtr<IUnknown> inner;
  ASSERT_EQ(CoCreateInstance(kProbeClass, outer.Get(), CLSCTX_ALL, IUnknown::kIid,
                             reinterpret_cast<void**>(inner.GetAddressOf())),
            S_OK);
  ComPtr<ITestProbe> probe;
  ASSERT_EQ(inner.As(&probe), S_OK);
  EXPECT_EQ(probe->Value(), 3);
  // Refused because an aggregated object must first be asked for IUnknown. The argument also
  // releases `probe`, whose reference was counted on the outer object; with it gone, `outer` holds
  // the last one, and resetting that below really destroys the shell.
  EXPECT_EQ(CoCreateInstance(kProbeClass, outer.Get(), CLSCTX_ALL, ITestProbe::kIid,
                             reinterpret_cast<void**>(probe.ReleaseAndGetAddressOf())),
            CLASS_E_NOAGGREGATION);

  ComPtr<IClassFactory> factory;
  ASSERT_EQ(CoGetClassObject(kProbeClass, CLSCTX_ALL, nullptr, IClassFactory::kIid,
                             reinterpret_cast<void**>(factory.GetAddressOf())),
            S_OK);
  // Includes one lock for the aggregated probe and one for the shell, hence the steps to before -
  // 1 and before - 2. LockServer(TRUE) then adds one back, and LockServer(FALSE) takes it away.
  const LONG before = ModuleLockCount();
  // Objects hold the module, a registered class object does not.
  EXPECT_EQ(inner.Reset(), 0u);
  EXPECT_EQ(ModuleLockCount(), before - 1);
  outer.Reset();
  EXPECT_EQ(ModuleLockCount(), before - 2);
  ComPtr<IClassFactory> another;
  ASSERT_EQ(CreateClassFactory(&CreateInstance<Probe<4>>, another.GetAddressOf()), S_OK);
  EXPECT_EQ(ModuleLockCount(), before - 2);
  ASSERT_EQ(factory->LockServer(TRUE), S_OK);
  EXPECT_EQ(ModuleLockCount(), before - 1);
  ASSERT_EQ(factory->LockServer(FALSE), S_OK);
  EXPECT_EQ(ModuleLockCount(), before - 2);
  // The list lets go here, but `factory` still holds the class object until ReleaseAndGetAddressOf
  // on the next line.
  EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
  EXPECT_EQ(CreateClassFactory(nullptr, factory.ReleaseAndGetAddressOf()), E_INVALIDARG);
}

}  // namespace
}  // namespace ctxmgr::object
