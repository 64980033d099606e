// Network shares as the platform names them: a mounted SMB or NFS share stands for a connected
// network drive whose remote name is written \\server\share (an NFS export's path follows the
// server: \\server\export\path). Remote names compare without regard to ASCII case and to the
// slash direction, since callers store them in either form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ctxmgr::devices {

// True for the filesystem types of network shares: cifs, smb3, nfs, nfs4.
bool IsNetworkFilesystem(std::string_view fstype);

// The remote name of a mount of type `fstype` from `source` ("//server/share" for SMB,
// "server:/export" or "[v6 address]:/export" for NFS); nothing when the source names no server
// and share, or the type is not a network filesystem.
std::optional<std::string> RemoteNameOfMount(std::string_view fstype, std::string_view source);

bool SameRemoteName(std::string_view a, std::string_view b);

}  // namespace ctxmgr::devices
