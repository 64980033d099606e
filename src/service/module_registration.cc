/*
 * Writes and removes the registry entries that make the module known to COM, with the service's
 * installation as one step of the chain. Helpers return a registry status, FromStatus turns it
 * into an HRESULT, and the next step runs only while the result is a success. The AppID entries go
 * in first and come out last. Both directions build their key paths with the same functions, so
 * they address the same keys.
 */
#include "service/module_registration.h"

#include <cstdio>
#include <string>

#include "platform/files/installed_file.h"
#include "platform/object/dispatch.h"
#include "platform/object/guid.h"
#include "platform/object/thread_locale.h"
#include "platform/registry/registry.h"
#include "platform/registry/unique_key.h"
#include "platform/text/utf.h"
#include "resources/class_registration.h"
#include "resources/ctxmgr_interfaces.h"
#include "service/module_names.h"

namespace ctxmgr::service {
namespace {

// A status of 5 (ERROR_ACCESS_DENIED), for example, becomes 0x80070005.
HRESULT FromStatus(LSTATUS status) {
  return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(static_cast<DWORD>(status));
}

LSTATUS SetText(HKEY key, const char16_t* name, const std::u16string& text) {
  // The size is in bytes and includes the terminator: "0" is stored as (1 + 1) * 2 = 4 bytes. A
  // null name sets the key's default value.
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
}

LSTATUS CreateKey(const std::u16string& path, registry::UniqueKey* key) {
  // Opens the key if it is there already, so registering over an earlier registration works.
  return RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                         key->put(), nullptr);
}

std::u16string AppIdKey() {
  std::u16string path = u"AppID\\";
  return path.append(Names().appid);
}

std::u16string ModuleAppIdKey() {
  std::u16string path = u"AppID\\";
  return path.append(Names().appid_name).append(u".DLL");
}

std::u16string TypeLibKey() {
  std::u16string path = u"TypeLib\\";
  return path.append(object::GuidToString(resources::kLibrary.libid));
}

// The AppID script: the AppID's key named after the module, and the module's key naming it.
LSTATUS RegisterAppIdScript() {
  registry::UniqueKey key;
  LSTATUS status = CreateKey(AppIdKey(), &key);
  if (status == ERROR_SUCCESS) status = SetText(key.get(), nullptr, Names().appid_name);
  if (status == ERROR_SUCCESS) status = CreateKey(ModuleAppIdKey(), &key);
  if (status == ERROR_SUCCESS) status = SetText(key.get(), u"AppID", Names().appid);
  return status;
}

LSTATUS WriteLocalService() {
  registry::UniqueKey app_ids;
  // Opens AppID instead of creating it, so RegisterAppIdScript must have run before; without that
  // key this fails.
  LSTATUS status = RegOpenKeyExW(HKEY_CLASSES_ROOT, u"AppID", 0, KEY_WRITE, app_ids.put());
  registry::UniqueKey key;
  if (status == ERROR_SUCCESS) {
    status = RegCreateKeyExW(app_ids.get(), Names().appid.c_str(), 0, nullptr, 0, KEY_WRITE,
                             nullptr, key.put(), nullptr);
  }
  if (status == ERROR_SUCCESS) status = SetText(key.get(), u"LocalService", Names().service_name);
  return status;
}

// HKCR\TypeLib\<LIBID>\1.0 = the library's name; its locale's key (409) names the module that
// holds it, under "linux"; FLAGS = 0.
LSTATUS RegisterTypeLibrary(const std::u16string& module_path) {
  const object::LibraryInfo& library = resources::kLibrary;
  std::u16string version = TypeLibKey();
  version.append(u"\\")
      .append(text::Utf8ToUtf16(std::to_string(library.major_version)))
      .append(u".")
      .append(text::Utf8ToUtf16(std::to_string(library.minor_version)));
  registry::UniqueKey key;
  LSTATUS status = CreateKey(version, &key);
  if (status == ERROR_SUCCESS) status = SetText(key.get(), nullptr, std::u16string(library.name));
  registry::UniqueKey flags;
  if (status == ERROR_SUCCESS) status = CreateKey(version + u"\\FLAGS", &flags);
  if (status == ERROR_SUCCESS) status = SetText(flags.get(), nullptr, u"0");
  char locale[16];
  // The key is named by the LCID in lower-case hexadecimal without prefix or leading zeros: 0x0409
  // gives "409". A 32-bit value needs at most 8 digits and the terminator, so 16 characters are
  // enough.
  std::snprintf(locale, sizeof locale, "%x", static_cast<unsigned>(library.lcid));
  std::u16string module_key = version;
  module_key.append(u"\\").append(text::Utf8ToUtf16(locale)).append(u"\\linux");
  registry::UniqueKey module;
  // The locale's key above "linux" needs no step of its own, since creating a key creates its
  // missing parents too.
  if (status == ERROR_SUCCESS) status = CreateKey(module_key, &module);
  if (status == ERROR_SUCCESS) status = SetText(module.get(), nullptr, module_path);
  return status;
}

// Deletes the key with everything below it. A missing key counts as removed, which lets
// unregistration be repeated.
LSTATUS RemoveTree(const std::u16string& path) {
  const LSTATUS status = RegDeleteTreeW(HKEY_CLASSES_ROOT, path.c_str());
  return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

// "LocalService" and the AppID script's keys; keys already gone are no error.
LSTATUS UnregisterAppId() {
  registry::UniqueKey app_ids;
  LSTATUS status = RegOpenKeyExW(HKEY_CLASSES_ROOT, u"AppID", 0, KEY_WRITE, app_ids.put());
  if (status == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  registry::UniqueKey key;
  if (status == ERROR_SUCCESS) {
    status = RegOpenKeyExW(app_ids.get(), Names().appid.c_str(), 0, KEY_WRITE, key.put());
    // A missing AppID key must not end the function here: the status is reset so that the module's
    // own key is still removed below.
    if (status == ERROR_SUCCESS) {
      status = RegDeleteValueW(key.get(), u"LocalService");
      if (status == ERROR_FILE_NOT_FOUND) status = ERROR_SUCCESS;
    } else if (status == ERROR_FILE_NOT_FOUND) {
      status = ERROR_SUCCESS;
    }
  }
  if (status == ERROR_SUCCESS) status = RemoveTree(AppIdKey());
  if (status == ERROR_SUCCESS) status = RemoveTree(ModuleAppIdKey());
  return status;
}

// Sets the thread's locale to the system default for as long as it lives.
class SystemLocaleScope {
 public:
  // The initializer runs before the body, so saved_ holds the caller's locale and not the system
  // default.
  SystemLocaleScope() : saved_(GetThreadLocale()) { SetThreadLocale(LOCALE_SYSTEM_DEFAULT); }
  ~SystemLocaleScope() { SetThreadLocale(saved_); }
  // A copy would restore the locale a second time, at the end of its own life.
  SystemLocaleScope(const SystemLocaleScope&) = delete;
  SystemLocaleScope& operator=(const SystemLocaleScope&) = delete;

 private:
  LCID saved_;
};

}  // namespace

HRESULT RegisterModule(const InstallSetup& setup) {
  const SystemLocaleScope locale;
  HRESULT result = FromStatus(RegisterAppIdScript());
  if (SUCCEEDED(result)) result = FromStatus(WriteLocalService());
  // InstallService tells only whether it worked, so its failure becomes the general E_FAIL. The
  // classes and the type library are then not written.
  if (SUCCEEDED(result) && !InstallService(setup)) result = E_FAIL;
  if (SUCCEEDED(result)) result = resources::RegisterServedClasses(setup.module_path);
  if (SUCCEEDED(result)) result = FromStatus(RegisterTypeLibrary(setup.module_path));
  return result;
}

HRESULT UnregisterModule(const InstallSetup& setup) {
  const SystemLocaleScope locale;
  // Every later step depends on this one's success: if the classes cannot be removed, the service
  // and the AppID stay as they are.
  HRESULT result = resources::UnregisterServedClasses();
  if (SUCCEEDED(result)) result = FromStatus(RemoveTree(TypeLibKey()));
  if (SUCCEEDED(result) && !UninstallService(setup)) result = E_FAIL;
  if (SUCCEEDED(result)) result = FromStatus(UnregisterAppId());
  return result;
}

InstallSetup& DefaultInstallSetup() {
  // One object for the whole process, handed out by non-const reference: what a caller changes in
  // it is seen by later callers. The program's path is taken on the first call.
  static InstallSetup setup{text::Utf8ToUtf16(files::CurrentProgramPath()), ""};
  return setup;
}

}  // namespace ctxmgr::service
