// The system's one door to the registry: four key and value operations that take wide
// arguments and call either the wide or the 8-bit form of the platform's registry functions,
// as UseAnsiRegistry decides, passing the platform's status back unchanged.
#pragma once

#include "platform/base/types.h"
#include "platform/registry/registry.h"

namespace ctxmgr {

// True when the platform version asks for the 8-bit forms; asked afresh on every call.
bool UseAnsiRegistry();

[[nodiscard]] LSTATUS OpenRegKey(HKEY key, const OLECHAR* sub_key, DWORD options, REGSAM access,
                                 HKEY* result);
// Opens the key when it exists already; creates missing parents.
[[nodiscard]] LSTATUS CreateRegKey(HKEY key, const OLECHAR* sub_key, DWORD reserved,
                                   OLECHAR* key_class, DWORD options, REGSAM access,
                                   const void* security, HKEY* result, DWORD* disposition);
[[nodiscard]] LSTATUS SetRegValue(HKEY key, const OLECHAR* value_name, DWORD reserved, DWORD type,
                                  const BYTE* data, DWORD data_bytes);
[[nodiscard]] LSTATUS QueryRegValue(HKEY key, const OLECHAR* value_name, DWORD* reserved,
                                    DWORD* type, BYTE* data, DWORD* data_bytes);

namespace foundation {

// The platform version number as the system reads it: major version in the lowest byte, minor
// version in the next. This platform reports an NT-family 10.0.
DWORD PlatformVersion();

// Where PlatformVersion comes from; null restores the built-in source. For tests of the
// version table.
using PlatformVersionSource = DWORD (*)();
void SetPlatformVersionSource(PlatformVersionSource source);

// The table behind UseAnsiRegistry: major 4, or major 3 with minor 95 or more.
bool UseAnsiRegistryForVersion(DWORD version);

}  // namespace foundation
}  // namespace ctxmgr
