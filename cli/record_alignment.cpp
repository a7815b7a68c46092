/*
 * Aligns two lists of record names into pairs marked Same, Renamed, Removed or Added. A diff of
 * the names gives the edit script; deletions and additions gather in a Run until a common name or
 * the end of the script closes it. Only then can a removed record be matched with an added one as
 * a rename.
 */
#include "cli/record_alignment.h"

#include <dtl/dtl.hpp>

namespace zelmora::cli {
namespace {

using Names = std::vector<std::string_view>;

// The removed and the added records since the last Same pair.
struct Run {
  std::vector<std::int32_t> removed;
  std::vector<std::int32_t> added;
};

// Pairs by position, and only when both sides are equally long. Removed {3, 4} and added {3, 4},
// with only the first pair alike, give Renamed 3-3, Removed 4, Added 4. Removed {2} and added {2,
// 3} give three separate entries, and alike is not asked.
void closeRun(Run& run, const Alike& alike, std::vector<AlignedPair>& out) {
  if (run.removed.size() == run.added.size()) {
    for (std::size_t p = 0; p < run.removed.size(); ++p) {
      const std::int32_t i = run.removed[p];
      const std::int32_t j = run.added[p];
      if (alike(i, j)) {
        out.push_back({Alignment::Renamed, i, j});
      } else {
        out.push_back({Alignment::Removed, i, -1});
        out.push_back({Alignment::Added, -1, j});
      }
    }
  } else {
    for (const std::int32_t i : run.removed) {
      out.push_back({Alignment::Removed, i, -1});
    }
    for (const std::int32_t j : run.added) {
      out.push_back({Alignment::Added, -1, j});
    }
  }
  run.removed.clear();
  run.added.clear();
}

// dtl numbers the elements of each sequence from 1.
std::int32_t index(long long oneBased) {
  return static_cast<std::int32_t>(oneBased - 1);
}

}  // namespace

std::vector<AlignedPair> alignRecords(std::span<const std::string_view> oldNames,
                                      std::span<const std::string_view> newNames,
                                      const Alike& alike) {
  dtl::Diff<std::string_view, Names> diff(Names(oldNames.begin(), oldNames.end()),
                                          Names(newNames.begin(), newNames.end()));
  diff.compose();

  std::vector<AlignedPair> out;
  // The fewest entries possible, since a pair covers at most one record of each list; unmatched
  // records make the result longer.
  out.reserve(std::max(oldNames.size(), newNames.size()));
  Run run;
  for (const auto& [name, info] : diff.getSes().getSequence()) {
    switch (info.type) {
      case dtl::SES_COMMON:
        // The pending run lies before this common name, so it must be written out first to keep
        // the order.
        closeRun(run, alike, out);
        out.push_back({Alignment::Same, index(info.beforeIdx), index(info.afterIdx)});
        break;
      case dtl::SES_DELETE:
        run.removed.push_back(index(info.beforeIdx));
        break;
      case dtl::SES_ADD:
        run.added.push_back(index(info.afterIdx));
        break;
    }
  }
  // Changes after the last common name have no Same pair to close them.
  closeRun(run, alike, out);
  return out;
}

}  // namespace zelmora::cli
