// The service's deployment files, installed below a root of the file system ("/" on a machine,
// a temporary directory in tests): the systemd unit, the D-Bus activation file and the
// system-bus policy, made from the templates in packaging/ with the service program's path.
// The unit file is written last and removed last, so its presence means a whole installation.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"

namespace ctxmgr::service {

struct DeploymentFile {
  std::string_view path;  // below the root, without a leading slash
  std::string_view text;  // the template; {{EXEC}} stands for the program's path
};

// In the order they are written: the unit comes last.
const std::vector<DeploymentFile>& DeploymentFiles();

// The template's text with the program's path filled in.
std::string DeploymentText(const DeploymentFile& file, std::string_view program);

// root + "/" + path, for a root with or without its trailing slash.
std::string InstalledPath(std::string_view root, std::string_view path);

// True when the unit file is present under `root`.
bool ServiceInstalled(std::string_view root);

// Makes the folders of every file; the failure of the first that could not be made.
Result<> MakeDeploymentFolders(std::string_view root);
// Writes every file (the unit last); the failure of the first that could not be written.
Result<> WriteDeploymentFiles(std::string_view root, std::string_view program);
// Removes every file (the unit last); files already gone are no error.
Result<> RemoveDeploymentFiles(std::string_view root);

}  // namespace ctxmgr::service
