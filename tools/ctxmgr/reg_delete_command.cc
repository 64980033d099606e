// ctxmgr reg delete KEY: deletes the key with all below it, or one value of it.
#include <string>

#include "commands.h"
#include "context_session.h"
#include "platform/registry/registry.h"
#include "platform/registry/unique_key.h"
#include "reg_arguments.h"
#include "reg_service.h"

namespace ctxmgr::cli {
namespace {

Outcome Delete(const Invocation& invocation) {
  const std::string& key_text = invocation.arguments[0];
  registry::RootedPath path;
  // A bad KEY ends the command here, before either route to the registry is chosen.
  if (Outcome bad = KeyArgument(key_text, &path); !bad.ok()) return bad;
  const HKEY root = RegRootFromValue(path.root_value);
  if (invocation.Has("value")) {
    std::u16string name;
    if (Outcome bad = ValueNameOption(invocation, &name); !bad.ok()) return bad;
    // The service call takes the value name twice: widened for the lookup, and as it was typed for
    // the message.
    if (ThroughService(invocation, path))
      return ServiceDeleteValue(path, name, key_text, *invocation.Value("value"));
    registry::UniqueKey key;
    LSTATUS status = RegOpenKeyExW(root, path.sub_key.c_str(), 0, KEY_SET_VALUE, key.put());
    // Runs only on a key that was opened; otherwise the open's status falls through to the same
    // message.
    if (status == ERROR_SUCCESS) status = RegDeleteValueW(key.get(), name.c_str());
    return FromStatus(status, Concatenate({"cannot delete the value ", *invocation.Value("value"),
                                           " of ", key_text}));
  }
  // Stands before the choice of route, so that a root key is refused alike in this process and
  // through the service. A value of a root key is still allowed, since that case has returned
  // above.
  if (path.sub_key.empty()) {
    return UsageError(Concatenate({"KEY ", key_text, ": a root key cannot be deleted"}));
  }
  if (ThroughService(invocation, path)) return ServiceDeleteTree(path, key_text);
  return FromStatus(RegDeleteTreeW(root, path.sub_key.c_str()), "cannot delete " + key_text);
}

// Delete reads arguments[0] unchecked, so KEY has to stay the first entry here.
constexpr ArgumentSpec kArguments[] = {kKeyArgument};

constexpr OptionSpec kOptions[] = {
    {"value", "NAME", "delete only the value NAME (the default value when NAME is empty)"},
};

}  // namespace

const CommandSpec kRegDeleteCommand = {
    .name = "reg delete",
    .summary = "Delete the key with all below it, or one value of it.",
    .arguments = kArguments,
    .options = kOptions,
    .json = {},
    .run = &Delete,
    .over_bus = true,
};

}  // namespace ctxmgr::cli
