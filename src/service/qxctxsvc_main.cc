// qxctxsvc: registers, unregisters or runs the service. The options are one table
// (command_line_options.h), so that the help and the manual page are made from the same lines.
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/object/message_table.h"
#include "platform/text/utf.h"
#include "service/command_line_options.h"
#include "service/module_exports.h"
#include "service/module_registration.h"
#include "service/service_main.h"

namespace {

using namespace ctxmgr;  // NOLINT: the platform's names

void PrintHelp() {
  // A string_view need not end in NUL, so its length is passed as the precision, which printf
  // takes as an int.
  std::printf("%.*s\n", static_cast<int>(service::kCommandLineUsage.size()),
              service::kCommandLineUsage.data());
  for (const service::CommandLineOption& option : service::CommandLineOptions()) {
    std::string left(option.name);
    if (!option.argument.empty()) left.append(" ").append(option.argument);
    // Pads name and argument to 24 columns; a longer pair is not cut but pushes its help text to
    // the right.
    std::printf("  %-24s %.*s\n", left.c_str(), static_cast<int>(option.help.size()),
                option.help.data());
  }
}

// Compares whole names, so "--root=/tmp" is unknown: a value has to be the next argument. Null
// means no such option.
const service::CommandLineOption* FindOption(std::string_view name) {
  for (const service::CommandLineOption& option : service::CommandLineOptions()) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

int Usage(const std::string& problem) {
  std::fprintf(stderr, "qxctxsvc: %s (try --help)\n", problem.c_str());
  // 2 marks a wrong command line, while Outcome returns 1 for an operation that failed.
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
  // Both are references to shared defaults, which the actions below read. Actions start only after
  // the loop, so "--register --root /x" and "--root /x --register" do the same.
  service::InstallSetup& setup = service::DefaultInstallSetup();
  service::ServiceOptions& options = service::DefaultServiceOptions();
  for (int i = 1; i < argc; ++i) {
    const service::CommandLineOption* option = FindOption(argv[i]);
    if (option == nullptr) return Usage(std::string("unknown option ").append(argv[i]));
    std::string value;
    if (!option->argument.empty()) {
      // Without this test, ++i could reach argv[argc], a null pointer that cannot become a string.
      if (i + 1 >= argc) {
        return Usage(std::string(option->name).append(" needs ").append(option->argument));
      }
      value = argv[++i];
    }
    const std::string_view name = option->name;
    if (name == "--root") {
      // An empty root would mean the same as giving none.
      if (value.empty()) return Usage("--root needs a directory");
      setup.root = value;
    } else if (name == "--module") {
      if (value.empty() || value.front() != '/') return Usage("--module needs an absolute path");
      setup.module_path = text::Utf8ToUtf16(value);
    } else if (name == "--bus") {
      options.bus = value;
    } else if (name == "--admin-group") {
      if (value.empty()) return Usage("--admin-group needs a group name");
      options.administrators_group = value;
    } else {
      // Every option not handled above is taken as an action, and a second one is refused even if
      // it repeats the first.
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
    // The run's result is not returned by ServiceMain and has to be fetched afterwards.
    return Outcome(service::LastRunResult());
  }
  return Usage("give one of --register, --unregister, --run, --help");
}
