/*
 * Installs, detects and removes the service's files below a given root. One ordered list drives
 * all of it: folders, writing and removal walk it from front to back, and detection looks at its
 * last entry. Each walk stops at its first failure and undoes nothing.
 */
#include "service/deployment_files.h"

#include "platform/files/installed_file.h"
#include "platform/files/whole_file.h"
#include "service/deployment_templates.h"

namespace ctxmgr::service {

const std::vector<DeploymentFile>& DeploymentFiles() {
  static const std::vector<DeploymentFile> files = {
      {"usr/share/dbus-1/system.d/QXKVO.CtxSvc.conf", kBusPolicyTemplate},
      {"usr/share/dbus-1/system-services/QXKVO.CtxSvc.service", kBusActivationTemplate},
      {"etc/systemd/system/qxctxsvc.service", kSystemdUnitTemplate},
  };
  return files;
}

// Replaces each placeholder: "run {{EXEC}} now" with /bin/x becomes "run /bin/x now". The search
// goes on behind the placeholder in the template, so the inserted path is never scanned itself.
std::string DeploymentText(const DeploymentFile& file, std::string_view program) {
  constexpr std::string_view kPlaceholder = "{{EXEC}}";
  std::string text;
  std::string_view rest = file.text;
  for (std::size_t at = rest.find(kPlaceholder); at != std::string_view::npos;
       at = rest.find(kPlaceholder)) {
    text.append(rest.substr(0, at)).append(program);
    rest.remove_prefix(at + kPlaceholder.size());
  }
  text.append(rest);
  return text;
}

// An empty root gives an absolute path too, the same as "/".
std::string InstalledPath(std::string_view root, std::string_view path) {
  std::string full(root);
  if (full.empty() || full.back() != '/') full.push_back('/');
  full.append(path);
  return full;
}

bool ServiceInstalled(std::string_view root) {
  // Relies on the unit being the last entry of the list.
  return files::PathExists(InstalledPath(root, DeploymentFiles().back().path));
}

Result<> MakeDeploymentFolders(std::string_view root) {
  for (const DeploymentFile& file : DeploymentFiles()) {
    const std::string path = InstalledPath(root, file.path);
    // Cutting at the last slash leaves the folder; InstalledPath guarantees that there is one.
    if (Result<> made = files::MakeDirectories(path.substr(0, path.rfind('/'))); !made.ok()) {
      return made;
    }
  }
  return {};
}

Result<> WriteDeploymentFiles(std::string_view root, std::string_view program) {
  for (const DeploymentFile& file : DeploymentFiles()) {
    if (Result<> written = files::WriteWholeFileAtomically(InstalledPath(root, file.path),
                                                           DeploymentText(file, program), 0644);
        !written.ok()) {
      return written;
    }
  }
  return {};
}

// If an earlier removal fails, the unit stays, so ServiceInstalled still reports true.
Result<> RemoveDeploymentFiles(std::string_view root) {
  for (const DeploymentFile& file : DeploymentFiles()) {
    if (Result<> removed = files::RemoveFile(InstalledPath(root, file.path)); !removed.ok()) {
      return removed;
    }
  }
  return {};
}

}  // namespace ctxmgr::service
