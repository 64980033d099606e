// ctxmgr classes register / unregister: the served classes' entries in HKEY_CLASSES_ROOT of the
// store, as the package's installation writes them and its purge removes them.
#include <string>

#include "commands.h"
#include "platform/text/utf.h"
#include "resources/class_registration.h"

namespace ctxmgr::cli {
namespace {

// The service serves the classes; where it is not installed, the tool itself does (embedded).
constexpr char kDefaultModule[] = "/usr/lib/ctxmgr/qxctxsvc";  // where the package installs it

Outcome Register(const Invocation& invocation) {
  const std::string module = invocation.Value("module").value_or(kDefaultModule);
  if (module.empty() || module[0] != '/') {
    return UsageError("--module needs an absolute path");
  }
  const HRESULT hr = resources::RegisterServedClasses(text::Utf8ToUtf16(module));
  if (FAILED(hr)) return {hr, "cannot register the served classes"};
  return {};
}

Outcome Unregister(const Invocation&) {
  const HRESULT hr = resources::UnregisterServedClasses();
  if (FAILED(hr)) return {hr, "cannot unregister the served classes"};
  return {};
}

constexpr OptionSpec kRegisterOptions[] = {
    {"module", "PATH", "the program that serves the classes (default: /usr/lib/ctxmgr/qxctxsvc)"},
};

}  // namespace

const CommandSpec kClassesRegisterCommand = {
    .name = "classes register",
    .summary =
        "Write the entries of every served class in HKEY_CLASSES_ROOT (replacing what a class "
        "had but its ClassData settings).",
    .arguments = {},
    .options = kRegisterOptions,
    .json = {},
    .run = &Register,
};

const CommandSpec kClassesUnregisterCommand = {
    .name = "classes unregister",
    .summary =
        "Remove the served classes' entries from HKEY_CLASSES_ROOT; their CLSID keys and "
        "ClassData settings stay, and the store is kept.",
    .arguments = {},
    .options = {},
    .json = {},
    .run = &Unregister,
};

}  // namespace ctxmgr::cli
