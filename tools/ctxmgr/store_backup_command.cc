// ctxmgr store backup FILE: writes a consistent copy of the machine store, whole on its own.
#include <string>

#include "commands.h"
#include "platform/registry/registry.h"
#include "platform/registry/store_maintenance.h"

namespace ctxmgr::cli {
namespace {

Outcome Backup(const Invocation& invocation) {
  const std::string& target = invocation.arguments[0];
  // The dash is turned away as a usage error before the store is touched.
  if (target == "-") {
    return UsageError("FILE -: a backup is a database file; name the file to write it to");
  }
  const LSTATUS status = registry::BackupMachineStore(target);
  // This status is singled out because it concerns the target, not the copying: the message tells
  // the user that FILE was left unchanged.
  if (status == ERROR_INVALID_PARAMETER) {
    return InvalidInput(Concatenate(
        {"FILE ", target, ": not a regular file, or the store itself; it is left as it is"}));
  }
  // The remaining statuses, success included, go through FromStatus, so the text passed here
  // matters only when the backup failed.
  return FromStatus(status, "cannot back up the store to " + target);
}

constexpr ArgumentSpec kArguments[] = {
    {"FILE", "the copy to write (replaced whole once the copy is complete)"},
};

}  // namespace

const CommandSpec kStoreBackupCommand = {
    .name = "store backup",
    .summary =
        "Write a consistent copy of the machine store to FILE while it stays in use; the copy "
        "is a store file complete on its own.",
    .arguments = kArguments,
    .options = {},
    .json = {},
    .run = &Backup,
};

}  // namespace ctxmgr::cli
