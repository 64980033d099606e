// Writes the service's deployment files below a directory, for PROGRAM as the service program:
// the build runs it so that the package installs exactly what `qxctxsvc --register --root`
// writes by hand.
//   write_deployment_files DIR PROGRAM
#include <cstdio>

#include "service/deployment_files.h"

int main(int argc, char** argv) {
  if (argc != 3 || argv[1][0] == '\0' || argv[2][0] != '/') {
    std::fprintf(stderr, "usage: write_deployment_files DIR /ABSOLUTE/PROGRAM\n");
    return 2;
  }
  ctxmgr::Result<> written = ctxmgr::service::MakeDeploymentFolders(argv[1]);
  if (written.ok()) written = ctxmgr::service::WriteDeploymentFiles(argv[1], argv[2]);
  if (!written.ok()) {
    // The message names the folder or file that failed, and why.
    std::fprintf(stderr, "write_deployment_files: %s\n", written.message().c_str());
    return 1;
  }
  return 0;
}
