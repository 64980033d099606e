// The commands of the tool, each defined in a file of its own named after it (reg_query_command.cc
// holds kRegQueryCommand). A new command is a new such file with its CommandSpec, declared below
// and listed in the command table.
#pragma once

#include "command.h"

namespace ctxmgr::cli {

extern const CommandSpec kApplyDefaultsCommand;
extern const CommandSpec kClassesRegisterCommand;
extern const CommandSpec kClassesUnregisterCommand;
extern const CommandSpec kDoctorCommand;
extern const CommandSpec kCreateCommand;
extern const CommandSpec kExpandCommand;
extern const CommandSpec kFuncGetCommand;
extern const CommandSpec kFuncSetCommand;
extern const CommandSpec kGetCommand;
extern const CommandSpec kDevicesCommand;
extern const CommandSpec kDriveCommand;
extern const CommandSpec kHelpCommand;
extern const CommandSpec kInfoCommand;
extern const CommandSpec kListCommand;
extern const CommandSpec kLoadCommand;
extern const CommandSpec kPathCommand;
extern const CommandSpec kRemoveCommand;
extern const CommandSpec kRegAddCommand;
extern const CommandSpec kRegDeleteCommand;
extern const CommandSpec kRegExportCommand;
extern const CommandSpec kRegImportCommand;
extern const CommandSpec kRegQueryCommand;
extern const CommandSpec kSaveCommand;
extern const CommandSpec kSetCommand;
extern const CommandSpec kSettingsGetCommand;
extern const CommandSpec kSettingsSetCommand;
extern const CommandSpec kShowCommand;
extern const CommandSpec kStringsCommand;
extern const CommandSpec kStoreBackupCommand;
extern const CommandSpec kStoreCheckCommand;
extern const CommandSpec kWatchCommand;

}  // namespace ctxmgr::cli
