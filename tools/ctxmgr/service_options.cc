#include "service_options.h"

namespace ctxmgr::cli {
namespace {

// As qxctxsvc's own table (src/service/qxctxsvc_main.cc) has them.
constexpr OptionSpec kServiceOptions[] = {
    {"register", "",
     "write the service's registry entries and install its unit, D-Bus activation file and bus "
     "policy"},
    {"unregister", "", "remove what --register wrote"},
    {"root", "DIR", "install or remove the deployment files below DIR (default /)"},
    {"run", "", "run the service until SIGTERM"},
    {"bus", "WHERE", "the bus --run serves on: system (the default), session or a D-Bus address"},
    {"help", "", "show the options and do nothing else"},
};

}  // namespace

std::span<const OptionSpec> ServiceOptions() { return kServiceOptions; }

}  // namespace ctxmgr::cli
