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

// The records of both lists in order of the old list. Their common head and tail are Same pairs.
// Between them, a name found once in each list, compared byte for byte, pairs its two records,
// and of those pairs the ones outside a longest run that keeps its order in both lists are
// Moved; of the longest runs, one that keeps pairs whose index did not change where it can. A
// shortest edit script of the names of the other records gives the Same pairs. Between two Same
// pairs (or an end of the lists), a record its name paired is Moved, told after the others; of the
// others, a run of k removed and k added records is paired position by position: a pair alike()
// accepts is Renamed, any other pair is Removed then Added. Runs of unequal length are every
// Removed, then every Added. Only names found in both lists enter the edit script, and moved
// records do not, so lists renamed throughout or reordered cost little; repeated names far out of
// order cost dtl's path, at most 2 million coordinates of 24 bytes.
[[nodiscard]] std::vector<AlignedPair> alignRecords(std::span<const std::string_view> oldNames,
                                                    std::span<const std::string_view> newNames,
                                                    const Alike& alike);

}  // namespace zelmora
