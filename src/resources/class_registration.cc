/*
 * Writes, checks and removes the registry entries under HKEY_CLASSES_ROOT for the classes in
 * kCoclasses that are marked as served. Registering writes the two ProgID keys first and then the
 * CLSID key, which ClearClassKey empties before it is filled again. Unregistering deletes the
 * ProgID keys but only empties the CLSID key, so that a ClassData subkey survives both. Work stops
 * at the first error and what was already written or deleted stays that way.
 */
#include "resources/class_registration.h"

#include <array>
#include <string>
#include <vector>

#include "platform/base/hresult.h"
#include "platform/object/guid.h"
#include "platform/registry/registry.h"
#include "platform/registry/unique_key.h"
#include "platform/text/ascii_case.h"
#include "resources/ctxmgr_interfaces.h"

namespace ctxmgr::resources {
namespace {

constexpr char16_t kClassData[] = u"ClassData";

[[nodiscard]] LSTATUS SetText(HKEY key, const char16_t* name, std::u16string_view text) {
  // The copy guarantees a terminating null, which a string_view does not. The size passed on
  // counts it, in bytes: "Apartment" takes (9 + 1) * 2 = 20.
  const std::u16string data(text);
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                        static_cast<DWORD>((data.size() + 1) * sizeof(char16_t)));
}

// HKCR\<path> with its default value `text`, created when missing.
[[nodiscard]] LSTATUS WriteKey(const std::u16string& path, std::u16string_view text,
                               registry::UniqueKey* key) {
  const LSTATUS created = RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0,
                                          KEY_ALL_ACCESS, nullptr, key->put(), nullptr);
  if (created != ERROR_SUCCESS) return created;
  // A null name addresses the key's default value.
  return SetText(key->get(), nullptr, text);
}

[[nodiscard]] LSTATUS WriteSubkey(HKEY parent, const char16_t* name, std::u16string_view text) {
  registry::UniqueKey key;
  const LSTATUS created =
      RegCreateKeyExW(parent, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(), nullptr);
  if (created != ERROR_SUCCESS) return created;
  // With an empty text the subkey is created but its default value is not written, as for
  // Programmable.
  return text.empty() ? ERROR_SUCCESS : SetText(key.get(), nullptr, text);
}

// Empties the class key but for its ClassData subkey.
[[nodiscard]] LSTATUS ClearClassKey(HKEY key) {
  // Names are gathered first and deleted afterwards, because deleting during the enumeration would
  // shift the indexes and skip subkeys.
  std::vector<std::u16string> doomed;
  for (DWORD index = 0;; ++index) {
    std::array<char16_t, kMaxKeyNameChars + 1> name{};
    // Goes in as the buffer's capacity and comes back as the name's length without the null, so it
    // has to be set again in each round.
    DWORD chars = name.size();
    const LSTATUS status =
        RegEnumKeyExW(key, index, name.data(), &chars, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS) return status;
    const std::u16string_view subkey(name.data(), chars);
    // Registry key names ignore case, so "classdata" has to be kept as well.
    if (!text::EqualsIgnoringAsciiCase(subkey, kClassData)) doomed.emplace_back(subkey);
  }
  for (const std::u16string& subkey : doomed) {
    const LSTATUS status = RegDeleteTreeW(key, subkey.c_str());
    if (status != ERROR_SUCCESS) return status;
  }
  // Asks for index 0 each time, since every deletion moves the remaining values down. The default
  // value, whose name is empty, is deleted too.
  for (;;) {
    std::array<char16_t, kMaxValueNameChars + 1> name{};
    DWORD chars = name.size();
    const LSTATUS status =
        RegEnumValueW(key, 0, name.data(), &chars, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
    if (status != ERROR_SUCCESS) return status;
    const std::u16string value(name.data(), chars);
    const LSTATUS deleted = RegDeleteValueW(key, value.c_str());
    if (deleted != ERROR_SUCCESS) return deleted;
  }
}

// `key` is reused: after each WriteKey it stands for the key just written, and the subkeys that
// follow go below that one. Once `status` holds an error, every later step is skipped.
[[nodiscard]] LSTATUS RegisterClass(const object::CoclassInfo& info,
                                    std::u16string_view module_path) {
  const std::u16string clsid = object::GuidToString(info.clsid);
  registry::UniqueKey key;
  LSTATUS status = WriteKey(std::u16string(info.version_progid), info.text, &key);
  if (status == ERROR_SUCCESS) status = WriteSubkey(key.get(), u"CLSID", clsid);
  if (status == ERROR_SUCCESS) status = WriteKey(std::u16string(info.progid), info.text, &key);
  if (status == ERROR_SUCCESS) status = WriteSubkey(key.get(), u"CLSID", clsid);
  if (status == ERROR_SUCCESS) {
    status = WriteSubkey(key.get(), u"CurVer", info.version_progid);
  }
  if (status == ERROR_SUCCESS) status = WriteKey(u"CLSID\\" + clsid, info.text, &key);
  if (status == ERROR_SUCCESS) status = ClearClassKey(key.get());
  // ClearClassKey has just removed the default value that WriteKey set, so it is written a second
  // time.
  if (status == ERROR_SUCCESS) status = SetText(key.get(), nullptr, info.text);
  if (status == ERROR_SUCCESS) status = WriteSubkey(key.get(), u"ProgID", info.version_progid);
  if (status == ERROR_SUCCESS) {
    status = WriteSubkey(key.get(), u"VersionIndependentProgID", info.progid);
  }
  if (status == ERROR_SUCCESS) status = WriteSubkey(key.get(), u"Programmable", {});
  if (status == ERROR_SUCCESS) {
    registry::UniqueKey server;
    status = RegCreateKeyExW(key.get(), u"LocalServer32", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             server.put(), nullptr);
    if (status == ERROR_SUCCESS) status = SetText(server.get(), nullptr, module_path);
    if (status == ERROR_SUCCESS) status = SetText(server.get(), u"ThreadingModel", u"Apartment");
  }
  if (status == ERROR_SUCCESS) {
    status = WriteSubkey(key.get(), u"TypeLib", object::GuidToString(kLibrary.libid));
  }
  if (status == ERROR_SUCCESS && !kLibrary.appid_name.empty()) {
    status = SetText(key.get(), u"AppID", object::GuidToString(*kLibrary.appid));
  }
  return status;
}

// Any failure to open counts as missing, also one caused by lacking rights.
bool KeyExists(const std::u16string& path) {
  registry::UniqueKey key;
  return RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

}  // namespace

HRESULT RegisterServedClasses(std::u16string_view module_path) {
  for (const object::CoclassInfo& info : kCoclasses) {
    if (!info.served) continue;
    const LSTATUS status = RegisterClass(info, module_path);
    if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(static_cast<DWORD>(status));
  }
  return S_OK;
}

// Also true when no class is served, as there is then no state to fail on.
bool ServedClassesRegistered() {
  for (const ServedClassState& state : ServedClassStates()) {
    if (!state.registered) return false;
  }
  return true;
}

std::vector<ServedClassState> ServedClassStates() {
  std::vector<ServedClassState> states;
  for (const object::CoclassInfo& info : kCoclasses) {
    if (!info.served) continue;
    // Both keys are needed for the answer: UnregisterServedClasses leaves the emptied CLSID key in
    // place, so that key alone would still report the class as registered. Their contents are not
    // compared.
    const bool registered = KeyExists(u"CLSID\\" + object::GuidToString(info.clsid)) &&
                            KeyExists(std::u16string(info.progid) + u"\\CLSID");
    states.push_back({info.class_name, info.progid, registered});
  }
  return states;
}

HRESULT UnregisterServedClasses() {
  // A key that is already gone counts as removed, so unregistering twice, or after a partial
  // registration, succeeds.
  const auto failed = [](LSTATUS status) {
    return status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND;
  };
  for (const object::CoclassInfo& info : kCoclasses) {
    if (!info.served) continue;
    for (std::u16string_view progid : {info.progid, info.version_progid}) {
      // Takes the whole tree, including the CLSID and CurVer subkeys written by RegisterClass.
      const LSTATUS status = RegDeleteTreeW(HKEY_CLASSES_ROOT, std::u16string(progid).c_str());
      if (failed(status)) return HRESULT_FROM_WIN32(static_cast<DWORD>(status));
    }
    registry::UniqueKey key;
    const std::u16string path = u"CLSID\\" + object::GuidToString(info.clsid);
    LSTATUS status = RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_ALL_ACCESS, key.put());
    // Skipped when the class key does not exist; `failed` then lets that status pass and the loop
    // goes on to the next class.
    if (status == ERROR_SUCCESS) status = ClearClassKey(key.get());
    if (failed(status)) return HRESULT_FROM_WIN32(static_cast<DWORD>(status));
  }
  return S_OK;
}

}  // namespace ctxmgr::resources
