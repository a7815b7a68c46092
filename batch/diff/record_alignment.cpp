#include "batch/diff/record_alignment.h"

#include <dtl/dtl.hpp>
#include <unordered_set>

namespace zelmora {
namespace {

using Names = std::vector<std::string_view>;

// The indices of the names that also occur in the other list: only they can be in a common
// subsequence, so the edit script is computed over them alone. A list renamed throughout then
// costs nothing, where the script over every name would hold a path coordinate per step.
std::vector<std::int32_t> sharedIndices(std::span<const std::string_view> names,
                                        std::span<const std::string_view> other) {
  const std::unordered_set<std::string_view> otherNames(other.begin(), other.end());
  std::vector<std::int32_t> kept;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (otherNames.contains(names[i])) {
      kept.push_back(static_cast<std::int32_t>(i));
    }
  }
  return kept;
}

Names namesAt(std::span<const std::string_view> names, const std::vector<std::int32_t>& indices) {
  Names picked;
  picked.reserve(indices.size());
  for (const std::int32_t i : indices) {
    picked.push_back(names[static_cast<std::size_t>(i)]);
  }
  return picked;
}

// The records strictly between two Same pairs (or an end of the lists): paired position by
// position when the runs are of equal length.
void alignRun(std::int32_t oldFrom, std::int32_t oldTo, std::int32_t newFrom, std::int32_t newTo,
              const Alike& alike, std::vector<AlignedPair>& out) {
  if (oldTo - oldFrom == newTo - newFrom) {
    for (std::int32_t i = oldFrom, j = newFrom; i < oldTo; ++i, ++j) {
      if (alike(i, j)) {
        out.push_back({Alignment::Renamed, i, j});
      } else {
        out.push_back({Alignment::Removed, i, -1});
        out.push_back({Alignment::Added, -1, j});
      }
    }
    return;
  }
  for (std::int32_t i = oldFrom; i < oldTo; ++i) {
    out.push_back({Alignment::Removed, i, -1});
  }
  for (std::int32_t j = newFrom; j < newTo; ++j) {
    out.push_back({Alignment::Added, -1, j});
  }
}

// Aligns the lists between the common head and tail; base is the index of their first record.
void alignMiddle(std::span<const std::string_view> oldNames,
                 std::span<const std::string_view> newNames, std::int32_t base, const Alike& alike,
                 std::vector<AlignedPair>& out) {
  const std::vector<std::int32_t> oldShared = sharedIndices(oldNames, newNames);
  const std::vector<std::int32_t> newShared = sharedIndices(newNames, oldNames);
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
    alignRun(oldNext, i, newNext, j, alike, out);
    out.push_back({Alignment::Same, i, j});
    oldNext = i + 1;
    newNext = j + 1;
  }
  alignRun(oldNext, base + static_cast<std::int32_t>(oldNames.size()), newNext,
           base + static_cast<std::int32_t>(newNames.size()), alike, out);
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
  alignMiddle(oldNames.subspan(head, oldNames.size() - head - tail),
              newNames.subspan(head, newNames.size() - head - tail),
              static_cast<std::int32_t>(head), alike, out);
  for (std::size_t t = tail; t > 0; --t) {
    out.push_back({Alignment::Same, static_cast<std::int32_t>(oldNames.size() - t),
                   static_cast<std::int32_t>(newNames.size() - t)});
  }
  return out;
}

}  // namespace zelmora
