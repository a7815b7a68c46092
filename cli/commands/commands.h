// The tool's commands: the table --help lists them from, and the setup each command's file
// defines.
#pragma once

#include <span>

#include "cli/command.h"

namespace zelmora::cli {

extern const CommandSetup kPartsSetup;
extern const CommandSetup kObjectsSetup;
extern const CommandSetup kValuesSetup;
extern const CommandSetup kFindSetup;
extern const CommandSetup kSetSetup;
extern const CommandSetup kDumpSetup;
extern const CommandSetup kMapSetup;
extern const CommandSetup kDiffSetup;
extern const CommandSetup kExportSetup;
extern const CommandSetup kApplySetup;
extern const CommandSetup kMoveSetup;

// Every command, in the order --help lists them.
[[nodiscard]] std::span<const Command> commands();

}  // namespace zelmora::cli
