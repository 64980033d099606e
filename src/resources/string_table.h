// The module's string resources: texts numbered by 32-bit IDs (object names, state-file section
// and key names, the service and group names). LoadString looks a text up the way the platform's
// string resources are read: a copy into the caller's buffer, cut to fit, or nothing.
#pragma once

#include <optional>
#include <string_view>

#include "platform/base/types.h"

namespace ctxmgr {

// Copies the text of `id` into `buffer` (at most `capacity` - 1 units and a NUL) and returns
// the units copied without the NUL; 0 when there is no such text, no buffer or no room.
// The 8-bit form copies UTF-8 bytes and never cuts a sequence.
int LoadStringW(UINT id, WCHAR* buffer, int capacity);
int LoadStringA(UINT id, char* buffer, int capacity);

}  // namespace ctxmgr

namespace ctxmgr::resources {

inline constexpr UINT kIdsContextManager = 1001;
inline constexpr UINT kIdsName = 1002;
inline constexpr UINT kIdsPCFriendlyName = 1003;
inline constexpr UINT kIdsContextDescriptions = 1004;
inline constexpr UINT kIdsContextDescription = 1005;
inline constexpr UINT kIdsContextStrings = 1006;
inline constexpr UINT kIdsContextString = 1007;
inline constexpr UINT kIdsContextID = 1008;
inline constexpr UINT kIdsDataFileName = 1009;
inline constexpr UINT kIdsOSDeviceString = 1010;
inline constexpr UINT kIdsID = 1011;
inline constexpr UINT kIdsRegRoot = 1012;
inline constexpr UINT kIdsIsDynamic = 1013;
inline constexpr UINT kIdsRegPath = 1014;
inline constexpr UINT kIdsRegKeyName = 1015;
inline constexpr UINT kIdsValue = 1016;
inline constexpr UINT kIdsGroupName = 1017;
inline constexpr UINT kIdsServiceName = 1018;

// The text of `id`, or nothing; the views point at static storage.
std::optional<std::u16string_view> FindString(UINT id);
std::optional<std::string_view> FindStringUtf8(UINT id);

}  // namespace ctxmgr::resources
