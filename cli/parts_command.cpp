/*
 * Adds the "parts" command, which prints the file's part table as text or as one line of JSON. The
 * work is stored in invocation.run at parsing and done when that is called.
 */
#include <memory>
#include <string>

#include "actions/open_file.h"
#include "cli/command.h"
#include "cli/json_values.h"
#include "cli/text_output.h"

namespace zelmora::cli {

void addPartsCommand(CLI::App& app, Invocation& invocation) {
  auto path = std::make_shared<std::string>();
  CLI::App* command =
      addCommand(app, invocation, "parts", "таблица частей файла, концевая запись последней");
  command->add_option("FILE", *path, "файл cache.bin")->required();
  command->callback([path, &invocation] {
    invocation.run = [path, &invocation](std::ostream& out) {
      const OpenedFile opened = openFile(*path);
      if (!invocation.json) {
        printEntries(out, opened);
        return;
      }
      Json entries = Json::array();
      // Runs to entryCount, not partCount, so that the closing entry is listed too; partCount is
      // given separately below.
      for (std::int32_t e = 0; e < opened.table.entryCount(); ++e) {
        entries.push_back(entryJson(opened.table, opened.counts, e));
      }
      out << Json{{"partCount", opened.table.partCount()}, {"entries", std::move(entries)}}.dump()
          << '\n';
    };
  });
}

}  // namespace zelmora::cli
