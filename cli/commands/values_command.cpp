/*
 * Prints the values of one part or one object, chosen by the form of the address. A part's block
 * is read directly; an object takes a longer path, through the part selection and an index check,
 * to its own block. Both paths end in print, which writes text or JSON.
 */
#include <optional>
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
  std::string address;
};

// kind, address and values have to describe the same block, so run passes them as a matched set.
// values is only borrowed; a temporary passed for it lives until the call returns.
void print(const CommandContext& context, const Address& address, ValueBlockKind kind,
           std::span<const float> values) {
  if (!context.json) {
    context.out << "Часть " << address.part;
    if (address.object) {
      context.out << ", объект " << *address.object;
    }
    context.out << '\n';
    printValues(context.out, kind, values);
    return;
  }
  JsonWriter json(context.out);
  json.beginObject();
  writeAddressFields(json, address);
  json.key("values");
  writeValues(json, kind, values);
  json.endObject().finish();
}

void run(const Arguments& arguments, const CommandContext& context) {
  const Address address = parseAddress(arguments.address, "АДРЕС");
  const OpenedFile opened = openFile(arguments.path, context.files);
  checkPart(opened.table, address.part);
  if (!address.object) {
    print(context, address, ValueBlockKind::Part,
          selectedPartValues(arguments.path, opened.table, address.part, context.files));
    return;
  }
  // The object's row exists only once the part selection has listed the part's objects.
  const SelectedPart selected =
      selectPart(arguments.path, opened.table, address.part, context.files);
  // Has to come before the list is indexed below; in a part with no objects no index is valid.
  checkObject(selected.objects, address.part, *address.object);
  const ObjectValues block = selectObject(
      arguments.path, selected.objects[static_cast<std::size_t>(*address.object)], context.files);
  print(context, address, ValueBlockKind::Object, block);
}

void declare(CLI::App& command, Arguments& arguments) {
  addArgument(command, "ФАЙЛ", arguments.path, "файл cache.bin");
  addArgument(command, "АДРЕС", arguments.address,
              "часть P или объект P/J (объект J части P), например 3 или 3/5");
}

}  // namespace

const CommandSetup kValuesSetup = setUpCommand<Arguments, declare, run>;

}  // namespace zelmora::cli
