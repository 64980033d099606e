// Writes the service's deployment files below a directory, for PROGRAM as the service program:
// the build runs it so that the package installs exactly what `qxctxsvc --register --root`
// writes by hand.
//   write_deployment_files DIR PROGRAM
#include <cstdio>
#include <cstring>

#include "service/deployment_files.h"

int main(int argc, char** argv) {
  if (argc != 3 || argv[1][0] == '\0' || argv[2][0] != '/') {
    std::fprintf(stderr, "usage: write_deployment_files DIR /ABSOLUTE/PROGRAM\n");
    return 2;
  }
  const int made = ctxmgr::service::MakeDeploymentFolders(argv[1]);
  const int error = made != 0 ? made : ctxmgr::service::WriteDeploymentFiles(argv[1], argv[2]);
  if (error != 0) {
    std::fprintf(stderr, "write_deployment_files: %s: %s\n", argv[1], std::strerror(error));
    return 1;
  }
  return 0;
}
