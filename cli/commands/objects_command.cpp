/*
 * Lists one part of a cache file: its values, then its objects, optionally only those whose name
 * fits a pattern. declare binds the command line to Arguments; run opens the file, checks the part
 * number against the table, selects the part and prints text or JSON. The number has to be checked
 * before the selection uses it.
 */
#include <optional>
#include <string>

#include "actions/open_file.h"
#include "actions/selection.h"
#include "batch/address.h"
#include "batch/json_values.h"
#include "batch/name_pattern.h"
#include "cli/commands/commands.h"
#include "cli/index_check.h"
#include "cli/text_output.h"

namespace zelmora::cli {
namespace {

struct Arguments {
  std::string path;
  std::string part;
  std::optional<std::string> name;
};

void run(const Arguments& arguments, const CommandContext& context) {
  // Parsed before the file is opened, so a malformed number fails without reading anything.
  const std::int32_t part = parseIndex(arguments.part, "ЧАСТЬ");
  const OpenedFile opened = openFile(arguments.path, context.files);
  checkPart(opened.table, part);
  const SelectedPart selected = selectPart(arguments.path, opened.table, part, context.files);
  const std::optional<NamePattern> only =
      arguments.name ? std::optional(NamePattern(*arguments.name)) : std::nullopt;
  if (!context.json) {
    context.out << "Часть " << part << '\n';
    printValues(context.out, ValueBlockKind::Part, selected.values);
    printObjects(context.out, selected.objects, only ? &*only : nullptr);
    return;
  }
  JsonWriter json(context.out);
  json.beginObject().key("part").number(part).key("values");
  writeValues(json, ValueBlockKind::Part, selected.values);
  json.key("objects").beginArray();
  for (std::size_t j = 0; j < selected.objects.size(); ++j) {
    // The filter skips objects but j still counts the full list, so an object keeps its own
    // number: if only the third of three matches, it is written with 2.
    if (only && !only->matchesNameBytes(selected.objects[j].name)) {
      continue;
    }
    json.beginObject();
    writeObjectFields(json, selected.objects[j], static_cast<std::int32_t>(j));
    json.endObject();
  }
  json.endArray().endObject().finish();
}

void declare(CLI::App& command, Arguments& arguments) {
  addArgument(command, "ФАЙЛ", arguments.path, "файл cache.bin");
  addArgument(command, "ЧАСТЬ", arguments.part, "номер части, от 0");
  declareNameOption(command, arguments.name, "только объекты");
}

}  // namespace

const CommandSetup kObjectsSetup = setUpCommand<Arguments, declare, run>;

}  // namespace zelmora::cli
