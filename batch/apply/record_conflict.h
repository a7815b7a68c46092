// What apply checks of a row against the record it was made against: whether the row still is
// as export wrote it (then it is skipped, whatever the file now holds), and whether the record
// in the file still is the one the row, or a diff's change, was made from (else a conflict).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "batch/address.h"
#include "batch/apply/edits.h"
#include "batch/row_digest.h"
#include "model/format.h"
#include "model/record_entry.h"

namespace zelmora {

// The bits of every slot of a row's block, by slot.
using RowBits = std::array<std::uint32_t, format::kPartValueCount>;

// What a row's digest tells before its record is looked up.
struct DigestCheck {
  std::optional<RowDigest> digest;     // the row's, when it gives one
  bool unedited = false;               // its address, name and cells still give it
  std::optional<std::string> problem;  // why its digest cell names no digest
  // The row's new bits, read for the digest so that its cells are not read again: when it gives
  // a digest, every slot of its block once and each cell's spellings naming the same bits.
  std::optional<RowBits> bits;
};

// A row without a digest, or with an empty digest cell (a row added by hand), gives none.
// Unedited needs every slot of the row's block given once, each cell's spellings naming the
// same bits, and the name as export writes it.
[[nodiscard]] DigestCheck checkRowDigest(const RowEdit& row);

// Why the record at address, as the file now holds it (entry and its values), is not the one
// digest was made of: its values moved, or its name or its values changed since the export;
// nullopt when it still is.
[[nodiscard]] std::optional<std::string> digestConflict(const RowEdit& row, const RowDigest& digest,
                                                        const Address& address,
                                                        const RecordEntry& entry,
                                                        std::span<const float> values);

// Why slot of a block of kind, holding current, is not what the diff's change in cell was made
// from (its oldBits); nullopt when it is, or when the cell gives no old bits.
[[nodiscard]] std::optional<std::string> oldBitsConflict(const CellEdit& cell, ValueBlockKind kind,
                                                         std::uint32_t current);

}  // namespace zelmora
