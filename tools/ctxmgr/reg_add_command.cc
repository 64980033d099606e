// ctxmgr reg add KEY: creates the key and its parents, and sets a value when one is given.
#include <string>
#include <string_view>

#include "commands.h"
#include "context_session.h"
#include "platform/registry/reg_file_store.h"
#include "reg_arguments.h"
#include "reg_service.h"
#include "reg_value_text.h"

namespace ctxmgr::cli {
namespace {

// A .reg file cannot hold a line break in a name: what reg add made could never be exported.
bool HoldsLineBreak(std::u16string_view name) { return name.find_first_of(u"\r\n") != name.npos; }

// Describes the change as a .reg file of one key held in memory, then applies it through the
// service or directly. Every argument is checked before that, so a refused one leaves the registry
// unchanged.
Outcome Add(const Invocation& invocation) {
  registry::RootedPath path;
  if (Outcome bad = KeyArgument(invocation.arguments[0], &path); !bad.ok()) return bad;
  if (HoldsLineBreak(path.sub_key)) {
    return InvalidInput(
        Concatenate({"KEY ", invocation.arguments[0],
                     ": a key name cannot hold a line break (a .reg file could not hold it)"}));
  }
  std::string separator;
  // Checked even when no value is set, so a bad separator fails in either case.
  if (Outcome bad = SeparatorOption(invocation, &separator); !bad.ok()) return bad;
  registry::RegFileKey key{path.root, path.sub_key, false, {}};
  // Any one of the three options asks for a value: --data x alone sets the default value as
  // REG_SZ, and --value N alone sets N as REG_SZ from empty data. With none of them the key
  // carries no values and is only created.
  if (invocation.Has("value") || invocation.Has("data") || invocation.Has("type")) {
    registry::RegFileValue value;
    if (Outcome bad = ValueNameOption(invocation, &value.name); !bad.ok()) return bad;
    if (HoldsLineBreak(value.name)) {
      return InvalidInput(
          "--value: a value name cannot hold a line break (a .reg file could not hold it)");
    }
    if (Outcome bad = ParseTypeAndData(invocation.Value("type").value_or("REG_SZ"),
                                       invocation.Value("data").value_or(""), separator, &value);
        !bad.ok()) {
      return bad;
    }
    key.values.push_back(std::move(value));
  }
  // `key` is moved from here, but `path` kept its own copy of the root and subkey for the choice
  // below.
  registry::RegFile file{{std::move(key)}};
  const std::string what = Concatenate({"cannot write ", invocation.arguments[0]});
  // The service's outcome is returned as it is, and nothing is applied locally after it, even on
  // failure.
  if (ThroughService(invocation, path)) return ServiceApply(file, what);
  const Result<> applied = registry::ApplyRegFile(file);
  // The code of the failure is kept, while its message gives way to `what`, which names the key as
  // the user typed it.
  if (!applied.ok()) return {applied.code(), what};
  return {};
}

constexpr ArgumentSpec kArguments[] = {kKeyArgument};

// Add asks for value, type and data by these names, and the REG_SZ default stated here is the one
// it fills in itself.
constexpr OptionSpec kOptions[] = {
    {"value", "NAME", "the value's name (the default value when left out or empty)"},
    {"type", "TYPE",
     "REG_SZ (default), REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD, REG_QWORD, REG_BINARY or "
     "REG_NONE, in any case"},
    {"data", "DATA",
     "text; a number for REG_DWORD/REG_QWORD (decimal, or hex after 0x); hex digit pairs for "
     "REG_BINARY and REG_NONE; strings between separators for REG_MULTI_SZ"},
    kSeparatorOption,
};

}  // namespace

// `json` is empty because Add prints nothing on success.
const CommandSpec kRegAddCommand = {
    .name = "reg add",
    .summary = "Create the key and its parents; with --value, --type or --data also set a value.",
    .arguments = kArguments,
    .options = kOptions,
    .json = {},
    .run = &Add,
    .over_bus = true,
};

}  // namespace ctxmgr::cli
