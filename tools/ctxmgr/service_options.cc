#include "service_options.h"

namespace ctxmgr::cli {
namespace {

constexpr OptionSpec kServiceOptions[] = {
    {"bus", "ADDRESS",
     "serve on the D-Bus bus at ADDRESS instead of the system bus (a private bus for tests)"},
    {"help", "", "print the options and do nothing else"},
    {"version", "", "print the service's version and do nothing else"},
};

}  // namespace

std::span<const OptionSpec> ServiceOptions() { return kServiceOptions; }

}  // namespace ctxmgr::cli
