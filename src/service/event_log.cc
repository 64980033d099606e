#include "service/event_log.h"

#include <syslog.h>

#include <string>

#include "platform/text/utf.h"
#include "service/module_names.h"

namespace ctxmgr::service {

void LogEvent(std::string_view text) {
  // openlog keeps the pointer, so the identity lives as long as the process.
  static const std::string identity = text::Utf16ToUtf8(Names().service_name);
  static const bool opened = (openlog(identity.c_str(), LOG_PID, LOG_DAEMON), true);
  (void)opened;
  const std::string message(text.substr(0, kMaxEventChars));
  syslog(LOG_INFO, "%s", message.c_str());
}

}  // namespace ctxmgr::service
