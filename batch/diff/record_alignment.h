// Aligns the records of two versions of a list (the parts of a file, the objects of a part) by
// their names, so a diff reports an inserted record as one addition, not as every record after it
// changed.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace zelmora {

enum class Alignment { Same, Renamed, Removed, Added };

struct AlignedPair {
  Alignment kind = Alignment::Same;
  std::int32_t oldIndex = -1;  // -1 for Added
  std::int32_t newIndex = -1;  // -1 for Removed

  bool operator==(const AlignedPair&) const = default;
};

// Whether old record i and new record j are one record under two names.
using Alike = std::function<bool(std::int32_t oldIndex, std::int32_t newIndex)>;

// The records of both lists in order: a shortest edit script of the names, compared byte for
// byte, gives the Same pairs. Between two Same pairs (or an end of the lists), a run of k removed
// and k added records is paired position by position: a pair alike() accepts is Renamed, any
// other pair is Removed then Added. Runs of unequal length are every Removed, then every Added.
// Only names found in both lists enter the edit script, so lists renamed throughout cost little;
// names shared but far out of order (a list reversed) cost dtl's path, at most 2 million
// coordinates of 24 bytes.
[[nodiscard]] std::vector<AlignedPair> alignRecords(std::span<const std::string_view> oldNames,
                                                    std::span<const std::string_view> newNames,
                                                    const Alike& alike);

}  // namespace zelmora
