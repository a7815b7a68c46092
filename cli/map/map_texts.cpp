/*
 * Turns counts and part numbers into the Russian wording that accompanies a map. The title and the
 * note both pass their counts through groupedNumber, so digits are grouped alike in the two, while
 * part numbers inside the note stay ungrouped. Each function works from its arguments alone and
 * keeps nothing between calls.
 */
#include "cli/map/map_texts.h"

#include <cstdlib>
#include <vector>

namespace zelmora::cli {
namespace {

constexpr std::size_t kNamedDamagedParts = 5;
constexpr std::size_t kUngroupedDigits = 4;

}  // namespace

std::string groupedNumber(std::int64_t value) {
  // Through the magnitude minus one, so that the most negative value has a magnitude too.
  const std::uint64_t magnitude =
      value < 0 ? static_cast<std::uint64_t>(-(value + 1)) + 1 : static_cast<std::uint64_t>(value);
  const std::string digits = std::to_string(magnitude);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // The digits still to be written decide where a space goes: in 12345 three remain at i = 2,
    // giving "12 345". A number of four digits fails the first test and stays whole, and i > 0
    // keeps a space from leading "123 456".
    if (digits.size() > kUngroupedDigits && i > 0 && (digits.size() - i) % 3 == 0) {
      grouped += ' ';
    }
    grouped += digits[i];
  }
  return value < 0 ? "-" + grouped : grouped;
}

std::string mapTitle(const std::string& fileName, std::int64_t parts, std::int64_t objects) {
  return fileName + " — частей: " + groupedNumber(parts) + ", объектов: " + groupedNumber(objects);
}

std::string leftOutNote(const LeftOut& leftOut) {
  std::vector<std::string> pieces;
  if (leftOut.nonFinite > 0) {
    pieces.push_back("с NaN или бесконечной координатой: " + groupedNumber(leftOut.nonFinite));
  }
  if (leftOut.beyondLimit > 0) {
    pieces.push_back("за пределами ±1e9 (сжали бы картинку): " +
                     groupedNumber(leftOut.beyondLimit));
  }
  if (leftOut.outsideArea > 0) {
    pieces.push_back("вне области --area: " + groupedNumber(leftOut.outsideArea));
  }
  // Seven damaged parts give five numbers followed by "и ещё 2"; exactly five give no such tail.
  if (!leftOut.damagedParts.empty()) {
    std::string named;
    for (std::size_t i = 0; i < leftOut.damagedParts.size() && i < kNamedDamagedParts; ++i) {
      named += (i > 0 ? ", " : "") + std::to_string(leftOut.damagedParts[i]);
    }
    if (leftOut.damagedParts.size() > kNamedDamagedParts) {
      named += " и ещё " + std::to_string(leftOut.damagedParts.size() - kNamedDamagedParts);
    }
    pieces.push_back("повреждённые части " + named + " (см. stderr)");
  }
  // An empty string tells the painter and the summary to leave the line out, so the heading must
  // not be added before this test.
  if (pieces.empty()) {
    return {};
  }
  std::string note = "Не показаны объекты: ";
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    note += (i > 0 ? "; " : "") + pieces[i];
  }
  return note;
}

}  // namespace zelmora::cli
