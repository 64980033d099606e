// The service module's fixed settings: the service name (string 1018, also the syslog identity
// and the caption of every message line), the shared-host group (string 1017), the registry keys
// the installation writes, and the AppID from the type library.
#pragma once

#include <string>

namespace ctxmgr::service {

inline constexpr char16_t kSvcHostKey[] =
    u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\SvcHost";
inline constexpr char16_t kServicesKey[] = u"SYSTEM\\CurrentControlSet\\Services";

struct ModuleNames {
  std::u16string service_name;    // "qxctxsvc"
  std::u16string group_name;      // "qxdevmgmt"
  std::u16string service_key;     // kServicesKey\<service name>, under HKLM
  std::u16string parameters_key;  // <service key>\Parameters, under HKLM
  std::u16string appid_name;      // "qxctxmod"
  std::u16string appid;           // the braced AppID
};

const ModuleNames& Names();

}  // namespace ctxmgr::service
