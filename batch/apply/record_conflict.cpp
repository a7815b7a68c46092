/*
 * Decides by exact bits whether a row, or a single change, still matches the record it came from.
 * checkRowDigest needs only the row: it reads the digest and, where the cells give a full block,
 * recomputes it to see whether the row was edited. digestConflict then recomputes the digest from
 * the file's record and, on a mismatch, words the likeliest cause. oldBitsConflict does the same
 * job for one slot with the old bits a cell carries. cellBits is shared, so both digest functions
 * read a cell's spellings alike.
 */
#include "batch/apply/record_conflict.h"

#include <array>
#include <bit>

#include "batch/apply/cell_texts.h"
#include "batch/bits_text.h"
#include "batch/edit_format.h"
#include "batch/export/exported_name.h"
#include "batch/input_error.h"
#include "batch/quoted_text.h"
#include "model/format.h"
#include "text/slot_names.h"
#include "text/value_text.h"

namespace zelmora {
namespace {

// The one bit pattern every spelling of cell names; nullopt when one does not read, two
// disagree, or the cell has none.
std::optional<std::uint32_t> cellBits(const CellEdit& cell) {
  std::optional<std::uint32_t> bits;
  bool agree = true;
  // Once a spelling fails to read or differs from the one before it, agree stays false, whatever
  // the later ones give. Text "1" with bits 3F800000 agrees; text "2" with the same bits does not.
  const auto consider = [&](std::optional<std::uint32_t> given) {
    agree = agree && given && (!bits || *bits == *given);
    bits = given;
  };
  if (cell.text) {
    const std::optional<float> value = readText(*cell.text, cell.textStyle);
    consider(value ? std::optional(std::bit_cast<std::uint32_t>(*value)) : std::nullopt);
  }
  if (cell.bits) {
    consider(readBitsText(*cell.bits));
  }
  if (cell.number) {
    const std::optional<float> value = readNumber(*cell.number);
    consider(value ? std::optional(std::bit_cast<std::uint32_t>(*value)) : std::nullopt);
  }
  if (cell.add) {
    // What an added amount results in depends on the value in the file, which is not known here.
    return std::nullopt;
  }
  // A cell without spellings leaves agree true but bits empty, so it gives nullopt as well.
  return agree ? bits : std::nullopt;
}

// Every cell's bits, when the row at address gives every slot of its block once and each cell's
// spellings name the same bits.
std::optional<RowBits> readRowBits(const RowEdit& row, const Address& address) {
  const int count = slotCount(blockKind(address));
  // The right number of cells, each slot in range and none repeated together prove that every slot
  // is given. For 3 slots, cells 0, 2, 1 fill the mask to 0b111, while 0, 1, 1 stop at the third
  // cell.
  if (row.cells.size() != static_cast<std::size_t>(count)) {
    return std::nullopt;
  }
  RowBits bits{};
  std::uint32_t given = 0;
  for (const CellEdit& cell : row.cells) {
    // Tested before the shift below, which is undefined for a negative slot.
    if (cell.slot < 0 || cell.slot >= count) {
      return std::nullopt;
    }
    const auto bit = std::uint32_t{1} << cell.slot;
    const std::optional<std::uint32_t> cellValue = cellBits(cell);
    if (!cellValue || (given & bit) != 0) {
      return std::nullopt;
    }
    given |= bit;
    bits[static_cast<std::size_t>(cell.slot)] = *cellValue;
  }
  return bits;
}

}  // namespace

DigestCheck checkRowDigest(const RowEdit& row) {
  DigestCheck check;
  if (!row.digest || row.digest->empty()) {
    return check;
  }
  check.digest = readRowDigest(*row.digest);
  if (!check.digest) {
    check.problem = "в столбце " + std::string(edit_format::kDigestColumn) + " " +
                    quotedText(*row.digest) + " — не отпечаток записи, который пишет export";
    return check;
  }
  Address address;
  try {
    address = parseAddress(row.address, "адрес");
  } catch (const InputError&) {
    // A bad address is not reported through problem: the caller gets the digest, with unedited
    // false and no bits.
    return check;
  }
  check.bits = readRowBits(row, address);
  // The tests before rowDigest guard the optionals it dereferences. The value offset comes from
  // the digest itself, since the row is judged without the file: a record that has since moved
  // does not make its row count as edited.
  check.unedited =
      check.bits && row.name && row.nameSpelling == NameSpelling::Exported &&
      rowDigest(
          address, check.digest->valueOffset, *row.name,
          std::span(*check.bits).first(static_cast<std::size_t>(slotCount(blockKind(address))))) ==
          *check.digest;
  return check;
}

std::optional<std::string> digestConflict(const RowEdit& row, const RowDigest& digest,
                                          const Address& address, const RecordEntry& entry,
                                          std::span<const float> values) {
  // The digest is made over the name as export spells it, so the file's name is converted before
  // hashing and before the comparison with the row's.
  const std::string name = exportedName(entry.name);
  if (rowDigest(address, entry.valueOffset, name, values) == digest) {
    return std::nullopt;
  }
  std::string what = "конфликт: запись в файле изменилась после экспорта, ";
  // The offset is tested first because the digest holds it in readable form, so a move can be told
  // for certain. Name and values are only hashed together, and the row has to help tell them
  // apart.
  if (entry.valueOffset != digest.valueOffset) {
    return what + "её значения были по смещению " + std::to_string(digest.valueOffset) +
           ", теперь по смещению " + std::to_string(entry.valueOffset) +
           " (запись вставлена или удалена перед ней)";
  }
  if (row.name && row.nameSpelling == NameSpelling::Exported && *row.name != name) {
    return what + "в файле имя " + quotedText(name) + ", в строке " + quotedText(*row.name);
  }
  // The digest does not tell which values changed: the slots where the row and the file differ
  // hold the row's edits and the other writer's changes alike.
  what += "её значения уже не те, что были экспортированы";
  std::string differing;
  for (const CellEdit& cell : row.cells) {
    // Cells whose bits cannot be told, those that add among them, are left out of the list.
    // Comparing bits makes 0 and -0 differ, and a NaN equal to itself when its bits match.
    const std::optional<std::uint32_t> bits = cellBits(cell);
    if (cell.slot < 0 || static_cast<std::size_t>(cell.slot) >= values.size() || !bits ||
        *bits == std::bit_cast<std::uint32_t>(values[static_cast<std::size_t>(cell.slot)])) {
      continue;
    }
    differing += differing.empty() ? "" : ", ";
    differing += slotName(blockKind(address), cell.slot);
  }
  // The list is empty when, for instance, the row already holds the values now in the file; the
  // conflict is still returned, without the slots.
  if (!differing.empty()) {
    what += " (строка и файл различаются в " + differing + ")";
  }
  return what;
}

std::optional<std::string> oldBitsConflict(const CellEdit& cell, ValueBlockKind kind,
                                           std::uint32_t current) {
  if (!cell.oldBits) {
    return std::nullopt;
  }
  const std::optional<std::uint32_t> old = readBitsText(*cell.oldBits);
  if (!old) {
    // Old bits that do not read are returned as a problem too, so the change is not taken as
    // matching.
    return slotText(kind, cell.slot) + ": биты oldValue " + quotedText(*cell.oldBits) +
           " — не 8 шестнадцатеричных цифр";
  }
  // There is no tolerance: 3F800000 against 3F800001, one last bit apart, is a conflict.
  if (*old == current) {
    return std::nullopt;
  }
  return "конфликт: " + slotText(kind, cell.slot) + ": в файле " +
         formatValue(std::bit_cast<float>(current)) + " (биты " +
         bitsText(std::bit_cast<float>(current)) + "), а diff сделан от " +
         formatValue(std::bit_cast<float>(*old)) + " (биты " +
         bitsText(std::bit_cast<float>(*old)) + ")";
}

}  // namespace zelmora
