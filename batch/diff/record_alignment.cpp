#include "batch/diff/record_alignment.h"

#include <algorithm>
#include <dtl/dtl.hpp>
#include <unordered_map>

namespace zelmora {
namespace {

using Names = std::vector<std::string_view>;
using Indices = std::vector<std::int32_t>;

// How often a name occurs in each list, and where its last record is.
struct NameCount {
  std::int32_t oldCount = 0;
  std::int32_t newCount = 0;
  std::int32_t oldIndex = -1;
  std::int32_t newIndex = -1;
};

// What the names pair before any edit script: for each old record, the new record of the same
// name when that name occurs once in each list (-1 for the others), and which of those pairs are
// moved out of the order the others keep. Indices count from the first record of the lists.
struct NamePairs {
  std::unordered_map<std::string_view, NameCount> counts;
  std::vector<const NameCount*> oldCounts;  // each old record's name's
  std::vector<const NameCount*> newCounts;
  Indices partner;
  std::vector<bool> moved;
  std::vector<bool> newPaired;
  std::vector<bool> newMoved;
};

// Among runs as long as kept, one that keeps the pairs whose index did not change where it can:
// such a pair takes the place of the one record of kept between its neighbours in both lists,
// so a reversed list of odd length keeps its middle record, not an end one. kept holds old
// indices in increasing order, and stays an increasing run of the same length.
void keepUnmoved(const Indices& partner, const Indices& paired, Indices& kept) {
  const auto newOf = [&](std::int32_t i) { return partner[static_cast<std::size_t>(i)]; };
  for (const std::int32_t i : paired) {
    if (newOf(i) != i) {
      continue;
    }
    // The kept pairs before i in both lists are a prefix of kept, those after it a suffix.
    const auto before =
        std::min(std::lower_bound(kept.begin(), kept.end(), i),
                 std::lower_bound(kept.begin(), kept.end(), i,
                                  [&](std::int32_t k, std::int32_t at) { return newOf(k) < at; }));
    const auto after =
        std::max(std::upper_bound(kept.begin(), kept.end(), i),
                 std::upper_bound(kept.begin(), kept.end(), i,
                                  [&](std::int32_t at, std::int32_t k) { return at < newOf(k); }));
    if (after - before == 1) {
      *before = i;
    }
  }
}

// The pairs outside a longest run of them whose new indices increase with the old ones.
std::vector<bool> outOfOrder(const Indices& partner) {
  std::vector<std::int32_t> paired;
  for (std::size_t i = 0; i < partner.size(); ++i) {
    if (partner[i] >= 0) {
      paired.push_back(static_cast<std::int32_t>(i));
    }
  }
  const auto newOf = [&](std::size_t p) { return partner[static_cast<std::size_t>(paired[p])]; };
  // tails[n]: the pair ending the increasing run of length n + 1 with the smallest last index.
  std::vector<std::size_t> tails;
  std::vector<std::int32_t> before(paired.size(), -1);
  for (std::size_t p = 0; p < paired.size(); ++p) {
    const auto place =
        std::lower_bound(tails.begin(), tails.end(), newOf(p),
                         [&](std::size_t t, std::int32_t j) { return newOf(t) < j; });
    if (place != tails.begin()) {
      before[p] = static_cast<std::int32_t>(*(place - 1));
    }
    if (place == tails.end()) {
      tails.push_back(p);
    } else {
      *place = p;
    }
  }
  Indices kept;
  for (auto p = tails.empty() ? -1 : static_cast<std::int32_t>(tails.back()); p >= 0;
       p = before[static_cast<std::size_t>(p)]) {
    kept.push_back(paired[static_cast<std::size_t>(p)]);
  }
  std::reverse(kept.begin(), kept.end());
  keepUnmoved(partner, paired, kept);
  std::vector<bool> moved(partner.size(), false);
  for (const std::int32_t i : paired) {
    moved[static_cast<std::size_t>(i)] = true;
  }
  for (const std::int32_t i : kept) {
    moved[static_cast<std::size_t>(i)] = false;
  }
  return moved;
}

NamePairs namePairs(std::span<const std::string_view> oldNames,
                    std::span<const std::string_view> newNames) {
  NamePairs pairs;
  pairs.counts.reserve(oldNames.size() + newNames.size());
  for (std::size_t i = 0; i < oldNames.size(); ++i) {
    NameCount& count = pairs.counts[oldNames[i]];
    ++count.oldCount;
    count.oldIndex = static_cast<std::int32_t>(i);
    pairs.oldCounts.push_back(&count);
  }
  for (std::size_t j = 0; j < newNames.size(); ++j) {
    NameCount& count = pairs.counts[newNames[j]];
    ++count.newCount;
    count.newIndex = static_cast<std::int32_t>(j);
    pairs.newCounts.push_back(&count);
  }
  pairs.partner.assign(oldNames.size(), -1);
  for (std::size_t i = 0; i < oldNames.size(); ++i) {
    const NameCount& count = *pairs.oldCounts[i];
    if (count.oldCount == 1 && count.newCount == 1) {
      pairs.partner[i] = count.newIndex;
    }
  }
  pairs.moved = outOfOrder(pairs.partner);
  pairs.newPaired.assign(newNames.size(), false);
  pairs.newMoved.assign(newNames.size(), false);
  for (std::size_t i = 0; i < pairs.partner.size(); ++i) {
    if (const std::int32_t j = pairs.partner[i]; j >= 0) {
      pairs.newPaired[static_cast<std::size_t>(j)] = true;
      pairs.newMoved[static_cast<std::size_t>(j)] = pairs.moved[i];
    }
  }
  return pairs;
}

// The indices of the records that can be in a common subsequence: their names occur in the
// other list and they were not moved. The edit script is computed over them alone, so a list
// renamed throughout, or reordered, costs little, where the script over every name would hold a
// path coordinate per step.
Indices scriptIndices(const std::vector<const NameCount*>& counts, const std::vector<bool>& moved,
                      bool old) {
  Indices kept;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    const std::int32_t inOther = old ? counts[i]->newCount : counts[i]->oldCount;
    if (!moved[i] && inOther > 0) {
      kept.push_back(static_cast<std::int32_t>(i));
    }
  }
  return kept;
}

Names namesAt(std::span<const std::string_view> names, const Indices& indices) {
  Names picked;
  picked.reserve(indices.size());
  for (const std::int32_t i : indices) {
    picked.push_back(names[static_cast<std::size_t>(i)]);
  }
  return picked;
}

// The records strictly between two Same pairs (or an end of the lists). Those the names paired
// are told as moved after the others; of the others, runs of equal length are paired position
// by position.
void alignRun(std::int32_t oldFrom, std::int32_t oldTo, std::int32_t newFrom, std::int32_t newTo,
              std::int32_t base, const NamePairs& pairs, const Alike& alike,
              std::vector<AlignedPair>& out) {
  Indices oldLeft;
  Indices newLeft;
  for (std::int32_t i = oldFrom; i < oldTo; ++i) {
    if (pairs.partner[static_cast<std::size_t>(i - base)] < 0) {
      oldLeft.push_back(i);
    }
  }
  for (std::int32_t j = newFrom; j < newTo; ++j) {
    if (!pairs.newPaired[static_cast<std::size_t>(j - base)]) {
      newLeft.push_back(j);
    }
  }
  if (oldLeft.size() == newLeft.size()) {
    for (std::size_t k = 0; k < oldLeft.size(); ++k) {
      if (alike(oldLeft[k], newLeft[k])) {
        out.push_back({Alignment::Renamed, oldLeft[k], newLeft[k]});
      } else {
        out.push_back({Alignment::Removed, oldLeft[k], -1});
        out.push_back({Alignment::Added, -1, newLeft[k]});
      }
    }
  } else {
    for (const std::int32_t i : oldLeft) {
      out.push_back({Alignment::Removed, i, -1});
    }
    for (const std::int32_t j : newLeft) {
      out.push_back({Alignment::Added, -1, j});
    }
  }
  for (std::int32_t i = oldFrom; i < oldTo; ++i) {
    if (const std::int32_t j = pairs.partner[static_cast<std::size_t>(i - base)]; j >= 0) {
      out.push_back({Alignment::Moved, i, base + j});
    }
  }
}

// Aligns the lists between the common head and tail; base is the index of their first record.
void alignMiddle(std::span<const std::string_view> oldNames,
                 std::span<const std::string_view> newNames, std::int32_t base,
                 const NamePairs& pairs, const Alike& alike, std::vector<AlignedPair>& out) {
  const Indices oldShared = scriptIndices(pairs.oldCounts, pairs.moved, true);
  const Indices newShared = scriptIndices(pairs.newCounts, pairs.newMoved, false);
  dtl::Diff<std::string_view, Names> diff(namesAt(oldNames, oldShared),
                                          namesAt(newNames, newShared));
  diff.compose();

  std::int32_t oldNext = base;
  std::int32_t newNext = base;
  for (const auto& [name, info] : diff.getSes().getSequence()) {
    if (info.type != dtl::SES_COMMON) {
      continue;
    }
    // dtl numbers the elements of each sequence from 1.
    const std::int32_t i = base + oldShared[static_cast<std::size_t>(info.beforeIdx - 1)];
    const std::int32_t j = base + newShared[static_cast<std::size_t>(info.afterIdx - 1)];
    alignRun(oldNext, i, newNext, j, base, pairs, alike, out);
    out.push_back({Alignment::Same, i, j});
    oldNext = i + 1;
    newNext = j + 1;
  }
  alignRun(oldNext, base + static_cast<std::int32_t>(oldNames.size()), newNext,
           base + static_cast<std::int32_t>(newNames.size()), base, pairs, alike, out);
}

}  // namespace

std::vector<AlignedPair> alignRecords(std::span<const std::string_view> oldNames,
                                      std::span<const std::string_view> newNames,
                                      const Alike& alike) {
  // A common head and tail are part of some longest common subsequence, so only the middle
  // needs the edit script; for two lists that differ in a few places that is almost nothing.
  std::size_t head = 0;
  while (head < oldNames.size() && head < newNames.size() && oldNames[head] == newNames[head]) {
    ++head;
  }
  std::size_t tail = 0;
  while (tail < oldNames.size() - head && tail < newNames.size() - head &&
         oldNames[oldNames.size() - 1 - tail] == newNames[newNames.size() - 1 - tail]) {
    ++tail;
  }

  std::vector<AlignedPair> out;
  out.reserve(std::max(oldNames.size(), newNames.size()));
  for (std::size_t i = 0; i < head; ++i) {
    out.push_back({Alignment::Same, static_cast<std::int32_t>(i), static_cast<std::int32_t>(i)});
  }
  const auto oldMiddle = oldNames.subspan(head, oldNames.size() - head - tail);
  const auto newMiddle = newNames.subspan(head, newNames.size() - head - tail);
  alignMiddle(oldMiddle, newMiddle, static_cast<std::int32_t>(head),
              namePairs(oldMiddle, newMiddle), alike, out);
  for (std::size_t t = tail; t > 0; --t) {
    out.push_back({Alignment::Same, static_cast<std::int32_t>(oldNames.size() - t),
                   static_cast<std::int32_t>(newNames.size() - t)});
  }
  return out;
}

}  // namespace zelmora
