// The two device classes the discovery tells apart, as GUIDs: the platform's volume and
// disk-drive classes (the device stand-in writes them as text in a node's class GUID property).
#pragma once

#include "platform/object/guid.h"

namespace ctxmgr::drives {

inline constexpr GUID GUID_DEVCLASS_VOLUME = {
    0x71a27cdd, 0x812a, 0x11d0, {0xbe, 0xc7, 0x08, 0x00, 0x2b, 0xe2, 0xf5, 0xa5}};
inline constexpr GUID GUID_DEVCLASS_DISKDRIVE = {
    0x4d36e967, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};

}  // namespace ctxmgr::drives
