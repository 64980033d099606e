// The shared-host group list: the multi-string value under HKLM\<kSvcHostKey> named by the group,
// listing the services of the group. The service adds itself when installed and takes itself out
// when deleted; names compare without regard to ASCII case.
#pragma once

#include "platform/registry/registry.h"

namespace ctxmgr::service {

// Adds the service name to its group's list. A list that is missing, of another type, or shorter
// than 2 characters is replaced by one holding only the service name; a list that already names
// the service is left as it is. ERROR_SUCCESS or the registry's failure.
LSTATUS AddServiceToGroup();

// Takes the service name out of the list, writing the shorter list back, or deleting the value
// when nothing is left. A list that does not name the service is left alone.
LSTATUS RemoveServiceFromGroup();

}  // namespace ctxmgr::service
