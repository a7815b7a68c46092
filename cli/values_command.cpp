/*
 * Shows the value block of one part, or of one object in it, as a table or as one line of JSON.
 * Parsing the command line fills Arguments and stores a closure in the invocation; the file is
 * opened only when that closure is called. run then checks the part index before any selection,
 * and for an object it lists the part, checks the object index and selects the object, in that
 * order.
 */
#include <memory>
#include <optional>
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
  // Empty when OBJECT was not given, which makes run show the part's own values.
  std::optional<std::int32_t> object;
};

// The values the part selection shows, also when its listing fails after them.
PartValues partValues(const std::string& path, const PartTable& table, std::int32_t k) {
  try {
    return selectPart(path, table, k).values;
  } catch (const SelectionFailed& failed) {
    // Without values in the exception there is nothing to show, so the failure goes on to the
    // caller.
    if (!failed.partValues()) {
      throw;
    }
    return *failed.partValues();
  }
}

void run(const Arguments& arguments, bool json, std::ostream& out) {
  const OpenedFile opened = openFile(arguments.path);
  checkPart(opened.table, arguments.part);
  Json values;
  if (arguments.object) {
    // The object's row exists only once the part selection has listed the part's objects.
    const SelectedPart selected = selectPart(arguments.path, opened.table, arguments.part);
    // This has to precede the indexing below, where the number is cast to std::size_t and a -1
    // would become a huge index.
    checkObject(selected.objects, arguments.part, *arguments.object);
    const ObjectValues block =
        selectObject(arguments.path, selected.objects[static_cast<std::size_t>(*arguments.object)]);
    if (!json) {
      out << "Часть " << arguments.part << ", объект " << *arguments.object << '\n';
      printValues(out, BlockKind::Object, block);
      return;
    }
    values = valuesJson(block);
  } else {
    // A failed object listing is tolerated here, unlike in the object branch, because this output
    // uses no object rows.
    const PartValues block = partValues(arguments.path, opened.table, arguments.part);
    if (!json) {
      out << "Часть " << arguments.part << '\n';
      printValues(out, BlockKind::Part, block);
      return;
    }
    values = valuesJson(block);
  }
  out << Json{{"part", arguments.part},
              {"object", arguments.object ? Json(*arguments.object) : Json(nullptr)},
              {"values", std::move(values)}}
             .dump()
      << '\n';
}

}  // namespace

void addValuesCommand(CLI::App& app, Invocation& invocation) {
  // The callbacks run after this function has returned, so they share ownership of the struct that
  // the options write into. The invocation is captured by reference and must outlive them.
  auto arguments = std::make_shared<Arguments>();
  CLI::App* command =
      addCommand(app, invocation, "values",
                 "19 значений части PART или, с OBJECT, 14 значений её объекта (слот 10 тоже)");
  command->add_option("FILE", arguments->path, "файл cache.bin")->required();
  command->add_option("PART", arguments->part, "номер части, от 0")->required();
  command->add_option("OBJECT", arguments->object, "номер объекта в части, от 0");
  command->callback([arguments, &invocation] {
    // The json flag is read when the closure runs, not when it is stored.
    invocation.run = [arguments, &invocation](std::ostream& out) {
      run(*arguments, invocation.json, out);
    };
  });
}

}  // namespace zelmora::cli
