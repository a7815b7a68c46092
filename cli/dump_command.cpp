// The whole file, written part by part as it is read, so memory stays that of one part.
#include <memory>
#include <string>

#include "actions/open_file.h"
#include "actions/selection.h"
#include "cli/command.h"
#include "cli/json_values.h"
#include "cli/text_output.h"
#include "cli/text_table.h"
#include "model/display_name.h"
#include "model/format.h"
#include "text/slot_captions.h"
#include "text/value_text.h"

namespace zelmora::cli {
namespace {

// objectValues[j] belongs to part.objects[j]; both writers below walk the two with one index.
struct DumpedPart {
  SelectedPart part;
  std::vector<ObjectValues> objectValues;  // one block per listed object
};

DumpedPart dumpPart(const std::string& path, const PartTable& table, std::int32_t k) {
  SelectedPart selected = selectPart(path, table, k);
  // The objects have to be read before selected is moved from.
  std::vector<ObjectValues> objectValues = readObjects(path, selected.objects);
  return {std::move(selected), std::move(objectValues)};
}

// The braces and commas are written by hand, so only one object's Json is held at a time rather
// than a document of the whole part.
void writePartJson(std::ostream& out, std::int32_t k, const DumpedPart& dumped) {
  out << "{\"part\":" << k << ",\"values\":" << valuesJson(dumped.part.values).dump()
      << ",\"objects\":[";
  for (std::size_t j = 0; j < dumped.part.objects.size(); ++j) {
    Json object = objectJson(dumped.part.objects[j], static_cast<std::int32_t>(j));
    object["values"] = valuesJson(dumped.objectValues[j]);
    out << (j > 0 ? "," : "") << object.dump();
  }
  out << "]}";
}

void writeJson(std::ostream& out, const std::string& path, const OpenedFile& opened) {
  out << "{\"partCount\":" << opened.table.partCount() << ",\"entries\":[";
  for (std::int32_t e = 0; e < opened.table.entryCount(); ++e) {
    out << (e > 0 ? "," : "") << entryJson(opened.table, opened.counts, e).dump();
  }
  out << "],\"parts\":[";
  for (std::int32_t k = 0; k < opened.table.partCount(); ++k) {
    out << (k > 0 ? "," : "");
    try {
      // dumpPart finishes before writePartJson writes its first byte, so a part that fails to read
      // leaves no half-written object, and the error element takes its place after the comma
      // already written. The array thus stays in part order: element k is part k.
      writePartJson(out, k, dumpPart(path, opened.table, k));
    } catch (const CacheError& error) {
      out << Json{{"part", k}, {"error", errorJson(error)}}.dump();
    }
  }
  out << "]}\n";
}

// Each row has the number, the name and one cell per value, matching the columns: 14 values make
// 16 cells.
void printObjectValues(std::ostream& out, const DumpedPart& dumped) {
  std::vector<Column> columns = {{"№"}, {"имя", Align::Left}};
  for (int slot = 0; slot < format::kObjectValueCount; ++slot) {
    columns.push_back({objectSlotCaption(slot), Align::Left});
  }
  TextTable table(std::move(columns));
  for (std::size_t j = 0; j < dumped.part.objects.size(); ++j) {
    std::vector<std::string> row = {std::to_string(j),
                                    cellText(displayName(dumped.part.objects[j].name))};
    for (const float value : dumped.objectValues[j]) {
      row.push_back(formatValue(value));
    }
    table.addRow(std::move(row));
  }
  out << "Объектов: " << dumped.part.objects.size() << '\n';
  table.print(out);
}

void printText(std::ostream& out, const std::string& path, const OpenedFile& opened) {
  printEntries(out, opened);
  for (std::int32_t k = 0; k < opened.table.partCount(); ++k) {
    out << "\nЧасть " << k << ": " << cellText(displayName(opened.table.entry(k).name)) << '\n';
    try {
      // Reading comes first here too, so when it fails the error line directly follows the part's
      // title, and the loop goes on to the next part.
      const DumpedPart dumped = dumpPart(path, opened.table, k);
      printValues(out, BlockKind::Part, dumped.part.values);
      printObjectValues(out, dumped);
    } catch (const CacheError& error) {
      out << "ошибка (" << kindName(error.kind()) << "): " << error.what() << '\n';
    }
  }
}

}  // namespace

void addDumpCommand(CLI::App& app, Invocation& invocation) {
  // Shared because the string must outlive this function: parsing fills it later, and both lambdas
  // keep a copy of the pointer.
  auto path = std::make_shared<std::string>();
  CLI::App* command =
      addCommand(app, invocation, "dump",
                 "весь файл: таблица частей, затем каждая часть со значениями и объектами, "
                 "каждый объект со своими 14 значениями");
  command->add_option("FILE", *path, "файл cache.bin")->required();
  command->callback([path, &invocation] {
    // The callback runs during parsing and only stores the work; the file is opened when run is
    // called. invocation is held by reference and must live until then, and its json flag is read
    // at that point.
    invocation.run = [path, &invocation](std::ostream& out) {
      const OpenedFile opened = openFile(*path);
      if (invocation.json) {
        writeJson(out, *path, opened);
      } else {
        printText(out, *path, opened);
      }
    };
  });
}

}  // namespace zelmora::cli
