/*
 * Turns the commands' index, slot and address texts into numbers, and addresses back into text.
 * parseIndex is the base: parseSlot falls back to it when the text is no column name, and
 * parseAddress hands it each half around the slash. Refusals are InputErrors that quote the
 * offending text after the argument's name.
 */
#include "batch/address.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "batch/input_error.h"
#include "text/slot_names.h"

namespace zelmora {
namespace {

bool isDecimal(std::string_view text) {
  // all_of holds for an empty range, so emptiness is tested apart; otherwise parseIndex would
  // report an empty text as too large a number.
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

std::string inQuotes(std::string_view text) {
  return "«" + std::string(text) + "»";
}

}  // namespace

std::int32_t parseIndex(std::string_view text, std::string_view argumentName) {
  const std::string name(argumentName);
  if (!isDecimal(text)) {
    throw InputError(name + ": " + inQuotes(text) +
                     " не номер; номер пишется десятичными цифрами без знака и пробелов, "
                     "например 12");
  }
  std::int32_t index = 0;
  // from_chars would accept a leading minus, which the digit test has already ruled out. Only
  // overflow can still fail here: 2147483647 passes, 2147483648 is refused.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
  if (error != std::errc{} || end != text.data() + text.size()) {
    throw InputError(name + ": номер " + inQuotes(text) + " слишком велик, наибольший " +
                     std::to_string(std::numeric_limits<std::int32_t>::max()));
  }
  return index;
}

int parseSlot(ValueBlockKind kind, std::string_view text, std::string_view argumentName) {
  if (const std::optional<int> named = slotNamed(kind, text)) {
    return *named;
  }
  if (!isDecimal(text)) {
    const bool part = kind == ValueBlockKind::Part;
    throw InputError(std::string(argumentName) + ": " + inQuotes(text) +
                     " не слот; слот пишется номером или именем столбца export: " +
                     (part ? "у части 0..18 или v1..v19"
                           : "у объекта 0..13 или x, y, z, rot0 … "
                             "size2_2"));
  }
  return parseIndex(text, argumentName);
}

Address parseAddress(std::string_view text, std::string_view argumentName) {
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) {
    return {.part = parseIndex(text, argumentName)};
  }
  const std::string_view part = text.substr(0, slash);
  const std::string_view object = text.substr(slash + 1);
  // The split is at the first slash, so 3/5/1 leaves 5/1 as the object, which fails here, as does
  // the empty half of 3/. Testing both halves first lets the message quote the whole address.
  if (!isDecimal(part) || !isDecimal(object)) {
    throw InputError(std::string(argumentName) + ": " + inQuotes(text) +
                     " не адрес; часть пишется как 3, объект 5 части 3 как 3/5, номера "
                     "десятичными цифрами");
  }
  return {.part = parseIndex(part, argumentName), .object = parseIndex(object, argumentName)};
}

std::string addressText(const Address& address) {
  std::string text = std::to_string(address.part);
  if (address.object) {
    text += "/" + std::to_string(*address.object);
  }
  return text;
}

}  // namespace zelmora
