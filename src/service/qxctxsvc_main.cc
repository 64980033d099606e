// qxctxsvc: registers, unregisters or runs the service. The options are one table, so that the
// help and a manual page are made from the same lines.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/object/message_table.h"
#include "service/module_exports.h"
#include "service/module_registration.h"
#include "service/service_main.h"

namespace {

using namespace ctxmgr;  // NOLINT: the platform's names

struct Option {
  const char* name;
  const char* argument;  // null for none
  const char* help;
};

constexpr Option kOptions[] = {
    {"--register", nullptr,
     "write the service's registry entries and install its unit, D-Bus activation file and bus "
     "policy"},
    {"--unregister", nullptr, "remove what --register wrote"},
    {"--root", "DIR", "install or remove the deployment files below DIR (default /)"},
    {"--run", nullptr, "run the service until SIGTERM"},
    {"--bus", "system|session|ADDRESS", "the bus --run serves on (default system)"},
    {"--help", nullptr, "show this help"},
};

void PrintHelp() {
  std::printf(
      "usage: qxctxsvc --register|--unregister [--root DIR]\n"
      "       qxctxsvc --run [--bus system|session|ADDRESS]\n\n");
  for (const Option& option : kOptions) {
    std::string left = option.name;
    if (option.argument != nullptr) left.append(" ").append(option.argument);
    std::printf("  %-32s %s\n", left.c_str(), option.help);
  }
}

const Option* FindOption(std::string_view name) {
  for (const Option& option : kOptions) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

int Usage(const std::string& problem) {
  std::fprintf(stderr, "qxctxsvc: %s (try --help)\n", problem.c_str());
  return 2;
}

int Outcome(HRESULT result) {
  if (SUCCEEDED(result)) return 0;
  std::fprintf(stderr, "%s\n", object::ErrorLine(result, "").c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string action;
  service::InstallSetup& setup = service::DefaultInstallSetup();
  service::ServiceOptions& options = service::DefaultServiceOptions();
  for (int i = 1; i < argc; ++i) {
    const Option* option = FindOption(argv[i]);
    if (option == nullptr) return Usage(std::string("unknown option ").append(argv[i]));
    std::string value;
    if (option->argument != nullptr) {
      if (i + 1 >= argc)
        return Usage(std::string(option->name).append(" needs ").append(option->argument));
      value = argv[++i];
    }
    const std::string_view name = option->name;
    if (name == "--root") {
      setup.root = value;
    } else if (name == "--bus") {
      options.bus = value;
    } else {
      if (!action.empty()) return Usage("give one of --register, --unregister, --run, --help");
      action = name;
    }
  }
  if (action == "--help") {
    PrintHelp();
    return 0;
  }
  if (action == "--register") return Outcome(DllRegisterServer());
  if (action == "--unregister") return Outcome(DllUnregisterServer());
  if (action == "--run") {
    ServiceMain(0, nullptr);
    return Outcome(service::LastRunResult());
  }
  return Usage("give one of --register, --unregister, --run, --help");
}
