// The report a command prints after it has saved a file: a failed write to stdout then says on
// stderr that the file was saved and only the report was lost.
#pragma once

#include <functional>
#include <string>

#include "cli/command.h"

namespace zelmora::cli {

// Runs report, which writes to context.out, and flushes context.out. When a write fails, tells
// on stderr why and that path was saved all the same, and throws ReportedError (exit 1).
void reportSaved(const std::string& path, const CommandContext& context,
                 const std::function<void()>& report);

}  // namespace zelmora::cli
