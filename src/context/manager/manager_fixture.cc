/*
 * Builds the registry store that the manager tests run against and turns what a manager holds into
 * text, so that a test can compare whole strings. SetUp prepares the base store and then registers
 * the classes. The Acme tree is built only when a test calls BuildAcmeTree, which also makes Acme
 * the default manufacturer. LoadedIds asks a manager for its collection and leaves the formatting
 * to IdsOfList. StoreDump walks the registry recursively through Dump, so two dumps taken around
 * an operation show whether it wrote anything.
 */
#include "context/manager/manager_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>

#include "context/manager/ctx_mgr.h"
#include "platform/object/com_object.h"
#include "platform/object/guid.h"
#include "platform/registry/unique_key.h"
#include "platform/text/utf.h"
#include "resources/class_registration.h"

namespace ctxmgr {
namespace {

const std::u16string kAcme = u"Software\\Acme\\Photoweave";

// Works depth first: the key's own line, then its values, then each child with its path extended.
// The last-write time is part of the line so that a write which leaves the values equal can still
// show up as a difference.
void Dump(HKEY key, const std::string& path, std::string* out) {
  std::uint64_t last_write = 0;
  RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr, nullptr, &last_write);
  *out += path + " @" + std::to_string(last_write) + "\n";
  for (DWORD index = 0;; ++index) {
    std::array<char16_t, 512> name{};
    std::array<BYTE, 4096> data{};
    // The call reads the buffer capacities from these two and overwrites them with the lengths
    // found, so they are set again on each pass.
    DWORD chars = name.size();
    DWORD bytes = data.size();
    DWORD type = 0;
    if (RegEnumValueW(key, index, name.data(), &chars, nullptr, &type, data.data(), &bytes) !=
        ERROR_SUCCESS) {
      break;
    }
    *out += "  " + text::Utf16ToUtf8(std::u16string_view(name.data(), chars)) + " " +
            std::to_string(type) + " ";
    // Data is printed as raw bytes in storage order whatever its type, so a REG_DWORD of 1 appears
    // as type 4 followed by 01000000.
    for (DWORD i = 0; i < bytes; ++i) {
      char hex[3];
      std::snprintf(hex, sizeof(hex), "%02x", data[i]);
      *out += hex;
    }
    *out += "\n";
  }
  for (DWORD index = 0;; ++index) {
    std::array<char16_t, 512> name{};
    DWORD chars = name.size();
    if (RegEnumKeyExW(key, index, name.data(), &chars, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      break;
    }
    registry::UniqueKey child;
    const std::u16string child_name(name.data(), chars);
    // A child that cannot be opened still gets a line, so it stays visible in a comparison, and
    // the walk goes on with its siblings.
    if (RegOpenKeyExW(key, child_name.c_str(), 0, KEY_READ, child.put()) != ERROR_SUCCESS) {
      *out += path + "\\" + text::Utf16ToUtf8(child_name) + " (cannot open)\n";
      continue;
    }
    Dump(child.get(), path + "\\" + text::Utf16ToUtf8(child_name), out);
  }
}

}  // namespace

// The base fixture has to come first, because the registration writes into the store it sets up. A
// failed assertion in RegisterClasses returns only from that function: a derived SetUp continues,
// but the test body is then skipped.
void ManagerTest::SetUp() {
  RegistryTest::SetUp();
  RegisterClasses();
}

void ManagerTest::RegisterClasses() {
  ASSERT_EQ(resources::RegisterServedClasses(kModulePath), S_OK);
}

// Writes the value that HandleRegPath looks up first. When it is present, the manager takes its
// manufacturer from here, even in create mode, instead of storing its own.
void ManagerTest::SetDefaultManufacturer(const std::u16string& name) {
  SetText(kHkcr, u"CLSID\\" + object::GuidToString(CLSID_QXKVOCtxMgr) + u"\\ClassData", u"DefMfg",
          name);
}

void ManagerTest::BuildAcmeTree() {
  SetDefaultManufacturer(u"Acme");
  const std::u16string ctxmgr = kAcme + u"\\CtxMgr";
  SetText(kHklm, ctxmgr, u"InstallIndex", u"3");
  // The name between the dollar signs is defined by the Strings value written next.
  SetText(kHklm, ctxmgr, u"MfgCtxInfoFile", u"$TargetDir$\\acme.ini");
  SetText(kHklm, ctxmgr + u"\\Strings", u"TargetDir", u"C:\\Acme");
  SetText(kHklm, ctxmgr + u"\\Strings", u"Vendor", u"Acme Corp");
  SetText(kHklm, ctxmgr + u"\\ProductClasses", u"Scanner", u"Installed");
  SetDword(kHklm, ctxmgr + u"\\ProductClasses", u"Bad", 1);
  SetText(kHklm, ctxmgr + u"\\ProductClasses", u"Printer", u"Installed");
  SetText(kHklm, ctxmgr + u"\\ProductClasses", u"Camera", u"Installed");
  SetText(kHklm, kAcme + u"\\Scanner", u"InstallIndex", u"2");
  SetText(kHklm, kAcme + u"\\Scanner", u"ProductClassCtxInfoFile", u"scanner.ini");
  SetText(kHklm, kAcme + u"\\Scanner\\Strings", u"Model", u"S-100");
  // Digits followed by letters, where Scanner has a plain number and Camera gets no InstallIndex
  // at all.
  SetText(kHklm, kAcme + u"\\Printer", u"InstallIndex", u"12abc");
  // Only the first element spells out std::pair. The element type of the list is deduced from it,
  // with the literals decayed to pointers, so names of different lengths fit.
  for (const auto& [product_class, instance] : {std::pair{u"Scanner", u"I1"},
                                                {u"Scanner", u"I2"},
                                                {u"Printer", u"P1"},
                                                {u"Printer", u"P2"},
                                                {u"Camera", u"C1"},
                                                {u"Bad", u"X"}}) {
    // For Scanner and I1 this gives Software\Acme\Photoweave\Scanner\DeviceInstances\I1, holding
    // I1.ini and, under Strings, the serial sn-I1.
    const std::u16string key = kAcme + u"\\" + product_class + u"\\DeviceInstances\\" + instance;
    SetText(kHklm, key, u"InstanceIDCtxInfoFile", std::u16string(instance) + u".ini");
    SetText(kHklm, key + u"\\Strings", u"Serial", std::u16string(u"sn-") + instance);
  }
  SetText(kHklm, u"Software\\Other\\Photoweave\\CtxMgr\\ProductClasses", u"Thing", u"Installed");
}

ComPtr<DIQXKVOCtxMgr> ManagerTest::NewManager() {
  ComPtr<DIQXKVOCtxMgr> manager;
  EXPECT_EQ(object::CreateInstance<CQXKVOCtxMgr>(nullptr, DIQXKVOCtxMgr::kIid,
                                                 reinterpret_cast<void**>(manager.GetAddressOf())),
            S_OK);
  return manager;
}

// Items are counted from 1. An unreadable item leaves a question mark in its place, so a list with
// a bad second item reads "#Acme ? #Acme#Camera". An empty collection gives an empty string, which
// differs from the marker for a null or foreign object.
std::u16string ManagerTest::IdsOfList(IDispatch* list) {
  ComPtr<DIQXKVOCtxDescs> descs;
  if (list == nullptr || FAILED(ComPtr<IDispatch>(list).As(&descs))) return u"(no list)";
  std::u16string ids;
  LONG count = 0;
  descs->get_Count(&count);
  for (LONG index = 1; index <= count; ++index) {
    object::UniqueVariant item;
    ComPtr<DIQXKVOCtxDesc> desc;
    object::UniqueBstr id;
    if (FAILED(descs->get_Item(index, item.put())) || item.type() != VT_DISPATCH ||
        FAILED(ComPtr<IDispatch>(item.get()->pdispVal).As(&desc)) ||
        FAILED(desc->get_ContextID(id.put()))) {
      ids += u" ?";
      continue;
    }
    if (!ids.empty()) ids += u" ";
    ids += id.view();
  }
  return ids;
}

// A manager that refuses to hand out its list gives "(none)", so a failure is not mistaken for an
// empty collection.
std::u16string ManagerTest::LoadedIds(DIQXKVOCtxMgr* manager) {
  ComPtr<IDispatch> list;
  if (FAILED(manager->get_ContextDescriptions(list.GetAddressOf()))) return u"(none)";
  return IdsOfList(list.Get());
}

std::string StoreDump() {
  std::string out;
  Dump(HKEY_LOCAL_MACHINE, "HKLM", &out);
  return out;
}

}  // namespace ctxmgr
