/*
 * Adds the "set" command, which writes one value into a slot of a part or of one of its objects,
 * then reports what was written and where. Parsing only fills Arguments and stores the closure.
 * When called, run turns the part and object numbers into table records, checks the slot and the
 * text, and only then saves, so that a wrong argument throws before the save.
 */
#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "actions/open_file.h"
#include "actions/selection.h"
#include "actions/slot_save.h"
#include "cli/command.h"
#include "cli/index_check.h"
#include "cli/json_values.h"
#include "cli/usage_error.h"
#include "model/format.h"
#include "text/slot_captions.h"
#include "text/value_text.h"

namespace zelmora::cli {
namespace {

struct Arguments {
  std::string path;
  std::int32_t part = 0;
  // Left unset, the slot is one of the part itself; this choice decides the slot range, the record
  // saved, the offset and the caption.
  std::optional<std::int32_t> object;
  int slot = 0;
  std::string text;
};

// Checks the range first, then whether the slot is among those that are saved. Object slot 10 lies
// within the range but is refused by the second check, whose message is fixed text for that one
// slot.
void checkSlot(const Arguments& arguments) {
  const int count = arguments.object ? format::kObjectValueCount : format::kPartValueCount;
  if (arguments.slot < 0 || arguments.slot >= count) {
    throw UsageError("слот " + std::to_string(arguments.slot) + " не существует: номер слота " +
                     (arguments.object ? "объекта" : "части") + " от 0 до " +
                     std::to_string(count - 1));
  }
  const std::span<const int> saved =
      savedSlots(arguments.object ? ValueBlockKind::Object : ValueBlockKind::Part);
  if (std::ranges::find(saved, arguments.slot) == saved.end()) {
    throw UsageError("слот 10 объекта — разделитель, он не записывается");
  }
}

void run(const Arguments& arguments, bool json, std::ostream& out) {
  const OpenedFile opened = openFile(arguments.path);
  checkPart(opened.table, arguments.part);
  SaveRecords records{.part = opened.table.entry(arguments.part)};
  if (arguments.object) {
    // An object number is a position in the part's list, so the list has to be read to find the
    // record; a part slot needs no such reading.
    const SelectedPart selected = selectPart(arguments.path, opened.table, arguments.part);
    checkObject(selected.objects, arguments.part, *arguments.object);
    records.object = selected.objects[static_cast<std::size_t>(*arguments.object)];
  }
  checkSlot(arguments);
  // The same converted text is parsed here and handed to the save, so the check and the write work
  // on one spelling; the error below quotes what the user typed.
  const std::string text = normalizeDecimal(arguments.text);
  const std::optional<float> value = parseValue(text);
  if (!value) {
    throw UsageError("«" + arguments.text + "» не является значением: ожидается число вида 12,5");
  }
  const std::array<SlotText, 1> texts{SlotText{arguments.slot, text}};
  // The text converted above, so the save writes it whole.
  static_cast<void>(saveSlotTexts(arguments.path, records, texts));
  // Chosen as the save's target is: the object's record when there is one, otherwise the part's.
  const std::int32_t valueOffset =
      records.object ? records.object->valueOffset : records.part.valueOffset;
  const std::int32_t offset = slotOffset(valueOffset, arguments.slot);

  if (!json) {
    out << "Часть " << arguments.part;
    if (arguments.object) {
      out << ", объект " << *arguments.object;
    }
    out << ", слот " << arguments.slot << " ("
        << (arguments.object ? objectSlotCaption(arguments.slot) : partSlotCaption(arguments.slot))
        << "): записано " << formatValue(*value) << " (" << bitsText(*value) << ") по смещению "
        << offset << '\n';
    return;
  }
  // "object" is null, not left out, for a part slot. "text" is formatted from the parsed float, so
  // it can differ from the typed text.
  out << Json{{"part", arguments.part},
              {"object", arguments.object ? Json(*arguments.object) : Json(nullptr)},
              {"slot", arguments.slot},
              {"offset", offset},
              {"bits", bitsText(*value)},
              {"text", formatValue(*value)}}
             .dump()
      << '\n';
}

}  // namespace

void addSetCommand(CLI::App& app, Invocation& invocation) {
  auto arguments = std::make_shared<Arguments>();
  CLI::App* command = addCommand(
      app, invocation, "set",
      "записывает одно значение: TEXT как в поле значения («.» читается как «,»), 4 байта на "
      "месте слота SLOT части PART или её объекта OBJECT");
  command->add_option("FILE", arguments->path, "файл cache.bin")->required();
  command->add_option("PART", arguments->part, "номер части, от 0")->required();
  command->add_option("OBJECT", arguments->object, "номер объекта в части, от 0");
  command->add_option("SLOT", arguments->slot, "слот: части 0..18, объекта 0..13 кроме 10")
      ->required();
  command->add_option("TEXT", arguments->text, "новое значение, например 12,5, -0.25 или -Inf")
      ->required();
  // invocation is held by reference and must outlive the stored closure; json is read when the
  // closure runs, not when it is made.
  command->callback([arguments, &invocation] {
    invocation.run = [arguments, &invocation](std::ostream& out) {
      run(*arguments, invocation.json, out);
    };
  });
}

}  // namespace zelmora::cli
