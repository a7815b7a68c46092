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

enum class Alignment { Same, Renamed, Removed, Added, Moved };

struct AlignedPair {
  Alignment kind = Alignment::Same;
  std::int32_t oldIndex = -1;  // -1 for Added
  std::int32_t newIndex = -1;  // -1 for Removed

  bool operator==(const AlignedPair&) const = default;
};

// Whether old record i and new record j are one record under two names.
using Alike = std::function<bool(std::int32_t oldIndex, std::int32_t newIndex)>;

// The records of both lists in order of the old list. A name found once in each list, compared
// byte for byte, pairs its two records: the longest run of such pairs whose order both lists
// share are Same, the other such pairs Moved, each told after the records before it. The
// records no name pairs, between two Same pairs (or an end of the lists), are aligned by a
// shortest edit script of their names, which gives further Same pairs; between those, a run of
// k removed and k added records is paired position by position: a pair alike() accepts is
// Renamed, any other pair is Removed then Added. Runs of unequal length are every Removed, then
// every Added. Only names found in both lists enter the edit script, so lists renamed
// throughout cost little; repeated names far out of order cost dtl's path, at most 2 million
// coordinates of 24 bytes.
[[nodiscard]] std::vector<AlignedPair> alignRecords(std::span<const std::string_view> oldNames,
                                                    std::span<const std::string_view> newNames,
                                                    const Alike& alike);

}  // namespace zelmora
