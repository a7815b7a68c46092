// zelmora-cli: reads the command line, runs one command, and turns its outcome into the exit
// status: 0 done; 1 the file model or another file failed (CacheError, FileError), a save found
// the file changed (RecordChanged), or a write to out failed; 2 a wrong command line or index.
// A command may choose other statuses for done and failed work (Invocation::doneStatus,
// failedStatus).
#pragma once

#include <ostream>

#include "model/file_system.h"

namespace zelmora::cli {

// The version line --version prints.
inline constexpr const char* kVersionText = "zelmora-cli 1.1";

// Runs the command line on files; out gets the result, err the messages. out is set to throw on
// badbit while the command runs, so the first failed write stops the work.
[[nodiscard]] int runCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                         FileSystem& files = FileSystem::system());

}  // namespace zelmora::cli
