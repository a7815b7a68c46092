#include <memory>
#include <string>

#include "actions/open_file.h"
#include "batch/json_values.h"
#include "cli/command.h"
#include "cli/text_output.h"

namespace zelmora::cli {

void addPartsCommand(CLI::App& app, Invocation& invocation) {
  auto path = std::make_shared<std::string>();
  CLI::App* command =
      addCommand(app, invocation, "parts", "таблица частей файла, концевая запись последней");
  addArgument(*command, "ФАЙЛ", *path, "файл cache.bin");
  command->callback([path, &invocation] {
    invocation.run = [path](const CommandContext& context) {
      const OpenedFile opened = openFile(*path, context.files);
      if (!context.json) {
        printEntries(context.out, opened);
        return;
      }
      JsonWriter json(context.out);
      json.beginObject().key("partCount").number(opened.table.partCount()).key("entries");
      json.beginArray();
      for (std::int32_t e = 0; e < opened.table.entryCount(); ++e) {
        writeEntry(json, opened.table, opened.counts, e);
      }
      json.endArray().endObject().finish();
    };
  });
}

}  // namespace zelmora::cli
