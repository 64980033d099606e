// ctxmgr reg import FILE: applies a .reg file; a malformed file is refused whole.
#include <string>

#include "commands.h"
#include "context_session.h"
#include "platform/files/named_file.h"
#include "platform/reg_file/reg_file_parser.h"
#include "platform/registry/reg_file_model.h"
#include "platform/registry/reg_file_store.h"
#include "progress_line.h"
#include "reg_service.h"

namespace ctxmgr::cli {
namespace {

// There is no KEY to choose a route by, so UsingBus() alone decides between the service and this
// process.
Outcome Import(const Invocation& invocation) {
  const std::string& name = invocation.arguments[0];
  // The service reads a named file itself, as the caller; standard input is this program's.
  if (UsingBus() && name != "-") return ServiceImport(name);
  // Both sources are read under the same size limit, and the whole content is in memory before
  // parsing starts.
  const Result<std::string> content =
      name == "-" ? files::ReadStandardInput(name, registry::kMaxRegFileBytes)
                  : files::ReadNamedFile(name, registry::kMaxRegFileBytes);
  if (!content.ok()) return InvalidInput(Concatenate({"FILE ", content.message()}));
  // Parsing finishes before either way of applying begins, which is what keeps a malformed file
  // from changing a part of the registry.
  const Result<registry::RegFile> file = registry::ParseRegFile(*content);
  if (!file.ok()) {
    return InvalidInput(
        Concatenate({"FILE ", name, " line ", std::to_string(file.line()), ": ", file.message()}));
  }
  // Over the bus only standard input gets this far. It has been parsed here, so errors name the
  // line, and ServiceApply turns the model back into text for the service.
  if (UsingBus()) return ServiceApply(*file, Concatenate({"cannot import ", name}));
  ProgressLine progress(Concatenate({"importing ", name}), "keys", invocation);
  const Result<> applied = registry::ApplyRegFile(*file, progress.Callback());
  // Finished before the outcome is examined, so a failed import also ends its progress line.
  progress.Finish();
  if (!applied.ok()) return {applied.code(), "cannot import " + name};
  return {};
}

constexpr ArgumentSpec kArguments[] = {
    {"FILE",
     "a .reg file, UTF-8 or UTF-16LE, with either header, of at most 64 MiB; - for standard "
     "input"},
};

}  // namespace

const CommandSpec kRegImportCommand = {
    .name = "reg import",
    .summary = "Apply a .reg file; a malformed file is refused whole and changes nothing.",
    .arguments = kArguments,
    .options = {},
    .json = {},
    .run = &Import,
    .over_bus = true,
};

}  // namespace ctxmgr::cli
