/*
 * Sets one slot of a part or object, either to a given number or to its present value plus an
 * increment, and reports what was written and where. run settles the arguments before opening the
 * file, then gathers the records that locate the slot, and only then saves. With --add it first
 * reads the slot and hands the save the bits it read along with the sum's text. The report comes
 * after the save has returned, so a save that throws prints no result.
 */
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "actions/open_file.h"
#include "actions/selection.h"
#include "actions/slot_save.h"
#include "batch/address.h"
#include "batch/bits_text.h"
#include "batch/json_values.h"
#include "cli/commands/commands.h"
#include "cli/index_check.h"
#include "cli/saved_report.h"
#include "cli/usage_error.h"
#include "text/slot_names.h"
#include "text/value_text.h"

namespace zelmora::cli {
namespace {

struct Arguments {
  std::string path;
  std::string address;
  std::string slot;
  std::optional<std::string> text;
  std::optional<std::string> add;
};

// The range is checked first, so isSavedSlot is asked only about slots the block has. A part has
// slots 0 to 18, so 19 fails the first check; an object's slot 10 is in range and fails the
// second.
void checkSlot(ValueBlockKind kind, int slot) {
  if (slot < 0 || slot >= slotCount(kind)) {
    throw ArgumentError(missingSlotMessage(kind, slot));
  }
  if (!isSavedSlot(kind, slot)) {
    throw ArgumentError(unsavedSlotMessage(kind, slot));
  }
}

// Why a number is no float32 value: its magnitude.
std::string floatRangeText() {
  // denorm_min is the smallest positive float; min would give the smallest normal one and leave
  // out the subnormals that float32 can hold.
  return "число вне диапазона float32 (по модулю до " +
         formatValue(std::numeric_limits<float>::max()) + ", отличное от 0 — от " +
         formatValue(std::numeric_limits<float>::denorm_min()) + ")";
}

// The number ТЕКСТ or --add gives, whichever of the two is there.
float givenNumber(const Arguments& arguments) {
  // Presence is tested, not content, so an empty ТЕКСТ still counts as given. After both checks
  // exactly one optional is set, which the dereference below relies on.
  if (arguments.text && arguments.add) {
    throw ArgumentError(
        "ТЕКСТ и --add вместе не задаются: новое значение или прибавка, одно из двух");
  }
  if (!arguments.text && !arguments.add) {
    throw ArgumentError("не хватает аргумента ТЕКСТ (или --add ЧИСЛО)");
  }
  const std::string& text = arguments.text ? *arguments.text : *arguments.add;
  const std::optional<float> value = parseEitherDecimal(text);
  if (!value) {
    throw ArgumentError(
        (arguments.add ? "--add: «" : "«") + text + "» не является значением: " +
        (isBeyondFloatRange(text) ? floatRangeText() : "ожидается число вида 12,5"));
  }
  return *value;
}

// The slot's value as the file holds it now, read as the window's selection reads it.
float currentValue(const std::string& path, const OpenedFile& opened, const SaveRecords& records,
                   const Address& address, int slot, FileSystem& files) {
  // checkSlot has already refused negative slots, which this cast would turn into huge indexes.
  const auto at = static_cast<std::size_t>(slot);
  if (records.object) {
    return selectObject(path, *records.object, files)[at];
  }
  return selectedPartValues(path, opened.table, address.part, files)[at];
}

void run(const Arguments& arguments, const CommandContext& context) {
  const Address address = parseAddress(arguments.address, "АДРЕС");
  const ValueBlockKind kind = blockKind(address);
  const int slot = parseSlot(kind, arguments.slot, "СЛОТ");
  checkSlot(kind, slot);
  const float given = givenNumber(arguments);

  const OpenedFile opened = openFile(arguments.path, context.files);
  checkPart(opened.table, address.part);
  SaveRecords records{.part = opened.table.entry(address.part)};
  // An object is found through its part's listing, and its index is checked before it is used on
  // the list. For a part records.object stays empty, which the later steps take as the sign to use
  // the part's own block.
  if (address.object) {
    const SelectedPart selected =
        selectPart(arguments.path, opened.table, address.part, context.files);
    checkObject(selected.objects, address.part, *address.object);
    records.object = selected.objects[static_cast<std::size_t>(*address.object)];
  }
  SlotText saved{.slot = slot, .text = arguments.text.value_or("")};
  float value = given;
  std::optional<float> old;
  if (arguments.add) {
    old = currentValue(arguments.path, opened, records, address, slot, context.files);
    // The sum is rounded to float32, so a small increment can vanish: 16777216 + 1 stays 16777216.
    value = *old + given;
    // 3e38 + 3e38 is refused here, before the save. An old value already infinite or NaN is let
    // through, as no overflow made that sum non-finite.
    if (std::isfinite(*old) && !std::isfinite(value)) {
      throw UsageError(formatValue(*old) + " + " + formatValue(given) +
                       " выходит за пределы float: ничего не записано");
    }
    // The sum's own text reads back to its bits; the save writes nothing unless the slot still
    // holds the value the sum was made from.
    saved.text = formatValue(value);
    // Bits rather than a float, since in a float comparison NaN differs from itself and 0 equals
    // -0.
    saved.shownBits = std::bit_cast<std::uint32_t>(*old);
  }
  const std::array<SlotText, 1> texts{saved};
  // The text converted above, so the save writes it whole.
  static_cast<void>(saveSlotTexts(arguments.path, records, texts, context.files));
  const std::int32_t valueOffset =
      records.object ? records.object->valueOffset : records.part.valueOffset;
  const std::int32_t offset = slotOffset(valueOffset, slot);

  reportSaved(arguments.path, context, [&] {
    if (!context.json) {
      context.out << "Часть " << address.part;
      if (address.object) {
        context.out << ", объект " << *address.object;
      }
      context.out << ", " << slotText(kind, slot) << ": ";
      if (old) {
        context.out << "было " << formatValue(*old) << ", ";
      }
      context.out << "записано " << formatValue(value) << " (" << bitsText(value)
                  << ") по смещению " << offset << '\n';
      return;
    }
    JsonWriter json(context.out);
    json.beginObject();
    writeAddressFields(json, address);
    json.key("slot").number(slot).key("column").string(slotName(kind, slot));
    json.key("offset").number(offset);
    writeValueFields(json, value);
    // Only --add reads the old value, so this key is absent after a plain ТЕКСТ.
    if (old) {
      json.key("old");
      writeValue(json, *old);
    }
    json.endObject().finish();
  });
}

void declare(CLI::App& command, Arguments& arguments) {
  addArgument(command, "ФАЙЛ", arguments.path, "файл cache.bin");
  addArgument(command, "АДРЕС", arguments.address,
              "часть P или объект P/J (объект J части P), например 3 или 3/5");
  addArgument(command, "СЛОТ", arguments.slot,
              "номер слота или имя его столбца в export: у части 0..18 или v1..v19, у объекта "
              "0..13 или x, y, z, rot0..rot3, size0..size2, size2_0..size2_2; слот 10 "
              "(separator) не записывается");
  // Not marked required, because --add can take its place; givenNumber enforces that exactly one
  // is there.
  command.add_option("ТЕКСТ", arguments.text, "новое значение, например 12,5, -0.25 или -Inf")
      ->type_name("");
  command
      .add_option("--add", arguments.add,
                  "вместо ТЕКСТА: прибавить ЧИСЛО к значению слота, каким оно в файле, например "
                  "--add -2,5")
      ->type_name("ЧИСЛО");
}

}  // namespace

const CommandSetup kSetSetup = setUpCommand<Arguments, declare, run>;

}  // namespace zelmora::cli
