// ctxmgr reg import FILE: applies a .reg file; a malformed file is refused whole.
#include <string>

#include "commands.h"
#include "platform/files/whole_file.h"
#include "platform/reg_file/reg_file_parser.h"
#include "platform/registry/reg_file_store.h"

namespace ctxmgr::cli {
namespace {

Outcome Import(const Invocation& invocation) {
  const std::string& name = invocation.arguments[0];
  const files::ReadResult read = files::ReadWholeFile(name);
  if (read.error != 0) {
    return InvalidInput(Concatenate({"FILE ", name, ": ", files::ErrorText(read.error)}));
  }
  registry::RegFileError error;
  const auto file = registry::ParseRegFile(read.content, &error);
  if (!file) {
    return InvalidInput(
        Concatenate({"FILE ", name, " line ", std::to_string(error.line), ": ", error.message}));
  }
  return FromStatus(registry::ApplyRegFile(*file), "cannot import " + name);
}

constexpr ArgumentSpec kArguments[] = {
    {"FILE", "a .reg file, UTF-8 or UTF-16LE, with either header"},
};

}  // namespace

const CommandSpec kRegImportCommand = {
    .name = "reg import",
    .summary = "Apply a .reg file; a malformed file is refused whole and changes nothing.",
    .arguments = kArguments,
    .options = {},
    .json = {},
    .run = &Import,
};

}  // namespace ctxmgr::cli
