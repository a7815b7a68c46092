#include <string>

#include "actions/open_file.h"
#include "actions/selection.h"
#include "batch/address.h"
#include "batch/json_values.h"
#include "cli/commands/commands.h"
#include "cli/index_check.h"
#include "cli/text_output.h"

namespace zelmora::cli {
namespace {

struct Arguments {
  std::string path;
  std::string part;
};

void run(const Arguments& arguments, const CommandContext& context) {
  const std::int32_t part = parseIndex(arguments.part, "ЧАСТЬ");
  const OpenedFile opened = openFile(arguments.path, context.files);
  checkPart(opened.table, part);
  const SelectedPart selected = selectPart(arguments.path, opened.table, part, context.files);
  if (!context.json) {
    context.out << "Часть " << part << '\n';
    printValues(context.out, ValueBlockKind::Part, selected.values);
    printObjects(context.out, selected.objects);
    return;
  }
  JsonWriter json(context.out);
  json.beginObject().key("part").number(part).key("values");
  writeValues(json, ValueBlockKind::Part, selected.values);
  json.key("objects").beginArray();
  for (std::size_t j = 0; j < selected.objects.size(); ++j) {
    json.beginObject();
    writeObjectFields(json, selected.objects[j], static_cast<std::int32_t>(j));
    json.endObject();
  }
  json.endArray().endObject().finish();
}

void declare(CLI::App& command, Arguments& arguments) {
  addArgument(command, "ФАЙЛ", arguments.path, "файл cache.bin");
  addArgument(command, "ЧАСТЬ", arguments.part, "номер части, от 0");
}

}  // namespace

const CommandSetup kObjectsSetup = setUpCommand<Arguments, declare, run>;

}  // namespace zelmora::cli
