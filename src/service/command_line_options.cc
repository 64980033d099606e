/*
 * Holds the service program's options as constant data and hands them out as a view.
 */
#include "service/command_line_options.h"

namespace ctxmgr::service {
namespace {

// The array order is the order of the help. Adjacent literals join without a separator, so a help
// text broken across lines needs its own space at the break.
constexpr CommandLineOption kOptions[] = {
    {"--register", "",
     "write the service's registry entries in the machine store; with --root, also install its "
     "unit, D-Bus activation file and bus policy below DIR"},
    {"--unregister", "", "remove what --register wrote (with --root, the files below DIR too)"},
    {"--root", "DIR",
     "install or remove the deployment files below DIR, for an installation by hand (the "
     "package ships them itself)"},
    {"--module", "PATH",
     "the service program that the registry entries name (default: this program's own path)"},
    {"--run", "", "run the service until SIGTERM"},
    {"--bus", "WHERE", "the bus --run serves on: system (the default), session or a D-Bus address"},
    {"--admin-group", "GROUP",
     "the group whose members may write the registry through the service (default "
     "ctxmgr-admin); root always may, every local user may read"},
    {"--help", "", "show this help"},
};

}  // namespace

// The span refers to static storage and stays valid for the life of the program.
std::span<const CommandLineOption> CommandLineOptions() { return kOptions; }

}  // namespace ctxmgr::service
