/*
 * Prints a file's table of entries as text or as one JSON object. run opens the file through
 * context.files; text mode returns early, so a JSON writer is created only when JSON is asked for.
 */
#include <string>

#include "actions/open_file.h"
#include "batch/json_values.h"
#include "cli/commands/commands.h"
#include "cli/text_output.h"

namespace zelmora::cli {

namespace {

void run(const FileArguments& arguments, const CommandContext& context) {
  const OpenedFile opened = openFile(arguments.path, context.files);
  if (!context.json) {
    printEntries(context.out, opened);
    return;
  }
  JsonWriter json(context.out);
  json.beginObject();
  writeEntries(json, opened.table, opened.counts);
  json.endObject().finish();
}

}  // namespace

const CommandSetup kPartsSetup = setUpCommand<FileArguments, declareFileArgument, run>;

}  // namespace zelmora::cli
