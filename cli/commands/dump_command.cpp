// The whole file, written part by part as it is read, so memory stays that of one part.
#include <string>

#include "actions/open_file.h"
#include "actions/selection.h"
#include "batch/json_values.h"
#include "cli/commands/commands.h"
#include "cli/text_output.h"
#include "cli/text_table.h"
#include "model/display_name.h"
#include "model/format.h"
#include "text/slot_names.h"
#include "text/value_text.h"

namespace zelmora::cli {
namespace {

// objects and objectValues run in step: index j is the same object in both, and it is also the
// number written for that object. The caller must have the array of parts open, as this adds one
// whole element to it.
void writePartJson(JsonWriter& json, std::int32_t k, const PartContents& dumped) {
  json.beginObject().key("part").number(k).key("values");
  writeValues(json, ValueBlockKind::Part, dumped.values);
  json.key("objects").beginArray();
  for (std::size_t j = 0; j < dumped.objects.size(); ++j) {
    json.beginObject();
    writeObjectFields(json, dumped.objects[j], static_cast<std::int32_t>(j));
    json.key("values");
    writeValues(json, ValueBlockKind::Object, dumped.objectValues[j]);
    json.endObject();
  }
  json.endArray().endObject();
}

void writeJson(const CommandContext& context, const std::string& path, const OpenedFile& opened) {
  JsonWriter json(context.out);
  json.beginObject();
  writeEntries(json, opened.table, opened.counts);
  json.key("parts").beginArray();
  for (std::int32_t k = 0; k < opened.table.partCount(); ++k) {
    try {
      // The part is read in full as an argument, before writePartJson writes its first brace. A
      // CacheError from the reading thus finds the writer between two elements, and the error
      // object can take the part's place.
      writePartJson(json, k, readPartContents(path, opened.table, k, context.files));
    } catch (const CacheError& error) {
      // The element keeps its part number, so position k in the array is still part k. The loop
      // then goes on, and the exit status is not changed; a failed write to out is no CacheError
      // and stops the dump.
      json.beginObject().key("part").number(k).key("error");
      writeError(json, kindName(error.kind()), error.what());
      json.endObject();
    }
  }
  json.endArray().endObject().finish();
}

void printObjectValues(std::ostream& out, const PartContents& dumped) {
  // Two fixed columns come before one for each slot, so a row has to hold the number, the name and
  // then the values in slot order to stand under the right headings.
  std::vector<Column> columns = {{"№"}, {"имя", Align::Left}};
  for (int slot = 0; slot < format::kObjectValueCount; ++slot) {
    columns.push_back({objectSlotName(slot), Align::Left});
  }
  TextTable table(std::move(columns));
  for (std::size_t j = 0; j < dumped.objects.size(); ++j) {
    std::vector<std::string> row = {std::to_string(j),
                                    cellText(displayName(dumped.objects[j].name))};
    for (const float value : dumped.objectValues[j]) {
      row.push_back(formatValue(value));
    }
    table.addRow(std::move(row));
  }
  out << "Объектов: " << dumped.objects.size() << '\n';
  table.print(out);
}

void printText(const CommandContext& context, const std::string& path, const OpenedFile& opened) {
  std::ostream& out = context.out;
  printEntries(out, opened);
  for (std::int32_t k = 0; k < opened.table.partCount(); ++k) {
    // The heading is written before the part is read, with the name from the table, so an error
    // line below it still shows which part failed.
    out << "\nЧасть " << k << ": " << cellText(displayName(opened.table.entry(k).name)) << '\n';
    try {
      // Reading finishes before the values are printed, so a part that cannot be read leaves no
      // half-printed table.
      const PartContents dumped = readPartContents(path, opened.table, k, context.files);
      printValues(out, ValueBlockKind::Part, dumped.values);
      printObjectValues(out, dumped);
    } catch (const CacheError& error) {
      out << "ошибка (" << kindName(error.kind()) << "): " << error.what() << '\n';
    }
  }
}

void run(const FileArguments& arguments, const CommandContext& context) {
  // An error in opening the file is not caught here and ends the command, unlike an error in a
  // single part. The path is passed on with the table because each part is read from the file
  // later, in its turn.
  const OpenedFile opened = openFile(arguments.path, context.files);
  if (context.json) {
    writeJson(context, arguments.path, opened);
  } else {
    printText(context, arguments.path, opened);
  }
}

}  // namespace

const CommandSetup kDumpSetup = setUpCommand<FileArguments, declareFileArgument, run>;

}  // namespace zelmora::cli
