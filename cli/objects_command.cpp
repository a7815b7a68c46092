/*
 * Adds the "objects" command, which shows one part's values and its object list as text or as a
 * single line of JSON. Parsing fills Arguments and stores a closure in invocation.run; the file is
 * opened only when that closure is called.
 */
#include <memory>
#include <string>

#include "actions/open_file.h"
#include "actions/selection.h"
#include "cli/command.h"
#include "cli/index_check.h"
#include "cli/json_values.h"
#include "cli/text_output.h"

namespace zelmora::cli {
namespace {

struct Arguments {
  std::string path;
  std::int32_t part = 0;
};

void run(const Arguments& arguments, bool json, std::ostream& out) {
  const OpenedFile opened = openFile(arguments.path);
  // Has to precede selectPart, which looks the number up in the table without a check of its own.
  checkPart(opened.table, arguments.part);
  const SelectedPart selected = selectPart(arguments.path, opened.table, arguments.part);
  if (!json) {
    out << "Часть " << arguments.part << '\n';
    printValues(out, BlockKind::Part, selected.values);
    printObjects(out, selected.objects);
    return;
  }
  Json objects = Json::array();
  for (std::size_t j = 0; j < selected.objects.size(); ++j) {
    // The number passed is the position in the list, the same one by which the set command picks
    // its OBJECT.
    objects.push_back(objectJson(selected.objects[j], static_cast<std::int32_t>(j)));
  }
  out << Json{{"part", arguments.part},
              {"values", valuesJson(selected.values)},
              {"objects", std::move(objects)}}
             .dump()
      << '\n';
}

}  // namespace

void addObjectsCommand(CLI::App& app, Invocation& invocation) {
  // Shared because parsing writes into it after this function has returned; the copies held by the
  // closures keep it alive.
  auto arguments = std::make_shared<Arguments>();
  CLI::App* command = addCommand(app, invocation, "objects",
                                 "19 значений части PART и список её объектов, как при выборе "
                                 "части в окне");
  command->add_option("FILE", arguments->path, "файл cache.bin")->required();
  command->add_option("PART", arguments->part, "номер части, от 0")->required();
  command->callback([arguments, &invocation] {
    invocation.run = [arguments, &invocation](std::ostream& out) {
      run(*arguments, invocation.json, out);
    };
  });
}

}  // namespace zelmora::cli
