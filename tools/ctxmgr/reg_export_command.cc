// ctxmgr reg export KEY FILE: the key and all below it as a .reg file.
#include <string>

#include "commands.h"
#include "context_session.h"
#include "platform/files/named_file.h"
#include "platform/reg_file/reg_file_writer.h"
#include "platform/registry/reg_file_store.h"
#include "progress_line.h"
#include "reg_arguments.h"
#include "reg_service.h"

namespace ctxmgr::cli {
namespace {

Outcome Export(const Invocation& invocation) {
  const std::string& file = invocation.arguments[1];
  registry::RootedPath path;
  if (Outcome bad = KeyArgument(invocation.arguments[0], &path); !bad.ok()) return bad;
  const auto encoding = invocation.Has("utf16") ? registry::RegFileEncoding::kUtf16
                                                : registry::RegFileEncoding::kUtf8;
  registry::RegFile branch;
  // There are three routes. A named file over the bus is left wholly to the service; standard
  // output over the bus fetches the branch and continues below; without the service the branch is
  // read in this process. The last two share the rendering and writing code.
  if (ThroughService(invocation, path)) {
    // The service writes a named file itself, as the caller; standard output is this program's.
    if (file != "-") return ServiceExport(path, invocation.arguments[0], file, encoding);
    if (Outcome read =
            ServiceReadBranch(path, registry::kWholeBranch, invocation.arguments[0], &branch);
        !read.ok()) {
      return read;
    }
  } else {
    ProgressLine progress(Concatenate({"exporting ", invocation.arguments[0]}), "keys read",
                          invocation);
    Result<registry::RegFile> read = registry::ReadRegFileBranch(
        path.root_value, path.sub_key, registry::kWholeBranch, progress.Callback());
    // Ends the progress line before the result is looked at, so that it is finished on failure as
    // well as on success and before the export itself may go to standard output.
    progress.Finish();
    if (!read.ok()) return BranchUnread(read, invocation.arguments[0]);
    branch = std::move(read).value();
  }
  // Rendering is complete before the target is written, so a branch that cannot be expressed as
  // .reg text leaves the target untouched.
  const Result<std::string> bytes = registry::WriteRegFile(branch, encoding);
  if (!bytes.ok()) return bytes.failure();
  const Result<> written =
      file == "-" ? files::WriteStandardOutput(file, *bytes) : files::WriteNamedFile(file, *bytes);
  // A target refused for its type is outside input refused; any other failure is the write's.
  if (written.code() == E_INVALIDARG) {
    return InvalidInput(Concatenate({"FILE ", written.message()}));
  }
  // The write's own code is dropped for E_FAIL here; its message is what tells the cause.
  if (!written.ok()) return {E_FAIL, Concatenate({"cannot write ", written.message()})};
  return {};
}

// The order matters: Export takes arguments[0] as KEY and arguments[1] as FILE.
constexpr ArgumentSpec kArguments[] = {
    kKeyArgument,
    {"FILE",
     "the file to write, - for standard output; replaced whole (through a link, the file it "
     "names), or left as it was when the export fails; never a device, FIFO or directory"},
};

constexpr OptionSpec kOptions[] = {
    {"utf16", "", "write UTF-16LE with a byte-order mark and CRLF lines (default: UTF-8)"},
};

}  // namespace

const CommandSpec kRegExportCommand = {
    .name = "reg export",
    .summary = "Write the key and all below it as a .reg file.",
    .arguments = kArguments,
    .options = kOptions,
    .json = {},
    .run = &Export,
    .over_bus = true,
};

}  // namespace ctxmgr::cli
