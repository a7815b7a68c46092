// One coordinate search pass without a match over the largest file that opens, against a plain
// sequential read of the same file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "actions/open_file.h"
#include "bench/support/bench_support.h"
#include "model/format.h"
#include "model/object_walk.h"
#include "model/part_table.h"
#include "search/coordinate_search.h"

namespace zelmora {
namespace {

// The table and the counts both come from one openFile of path and are used by the same index:
// counts[k] is the number of objects in table entry k.
struct LargestFile {
  std::string path;
  PartTable table;
  ObjectCounts counts;
};

// Built once, on first use. Callers take the reference before their timed loop, so neither
// generating nor opening the file enters a figure.
const LargestFile& largestFile() {
  static const LargestFile file = [] {
    LargestFile made;
    made.path = bench::uniformCacheFile(2999, 1000);
    OpenedFile opened = openFile(made.path);
    made.table = std::move(opened.table);
    made.counts = std::move(opened.counts);
    return made;
  }();
  return file;
}

// Every generated coordinate is at least 0, so a box around -5 never matches.
class MissingHost : public SearchHost {
 public:
  void setProgressWidth(int twips) override { benchmark::DoNotOptimize(twips); }
  bool selectPart(std::int32_t) override { return true; }
  bool selectObject(std::int32_t) override { return true; }
};

// The same walk with nothing but its reads: each record's place comes from the size before it,
// so even this pass cannot overlap its reads the way read() does. The floor for the search.
std::int64_t bareWalk(const LargestFile& file) {
  const int descriptor = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
  // The same 1 MiB chunk as readSequentially, so the two passes differ in how they walk and not in
  // how much they ask for at a time.
  std::vector<char> chunk(1 << 20);
  std::int64_t chunkStart = 0;
  std::int64_t chunkLength = 0;
  const auto bytesAt = [&](std::int64_t offset) {
    // Twelve bytes is the most a caller takes from one pointer, so a chunk that ends sooner is
    // replaced by one starting at offset itself. With a chunk of 1048576 bytes from 0, offset
    // 1048570 needs bytes up to 1048582 and so reads again from 1048570. The first call always
    // reads, since chunkLength is still 0.
    if (offset < chunkStart || offset + 12 > chunkStart + chunkLength) {
      chunkLength = ::pread(descriptor, chunk.data(), chunk.size(), offset);
      chunkStart = offset;
    }
    return chunk.data() + (offset - chunkStart);
  };
  const auto field = [](const char* bytes) {
    std::int32_t value = 0;
    // Names have varying lengths, so a field can start at any address; memcpy reads it without
    // needing alignment.
    std::memcpy(&value, bytes, sizeof value);
    return value;
  };
  std::int64_t sum = 0;
  for (std::int32_t k = 0; k < file.table.entryCount(); ++k) {
    const std::int64_t area = file.table.entry(k).valueOffset + format::kFirstObjectOffset;
    std::int64_t offset = 0;
    for (int j = 0; j < file.counts[static_cast<std::size_t>(k)]; ++j) {
      // Each field is copied out before the next bytesAt, which may refill the chunk and leave
      // earlier pointers on other bytes.
      const std::int32_t size = field(bytesAt(area + offset));
      const std::int32_t nameLength = field(bytesAt(area + offset + 4));
      // A record holds its size at 0, its name's length at 4, the name from 8 and three 4-byte
      // values right after it: with a name of 5 bytes they start at 13, 17 and 21. The size counts
      // from the record's own start, so adding it to offset gives the next record.
      const char* values = bytesAt(area + offset + 8 + nameLength);
      sum += field(values) + field(values + 4) + field(values + 8);
      offset += size;
    }
  }
  ::close(descriptor);
  // The sum depends on the values read, so a caller that keeps it keeps the reads too.
  return sum;
}

void searchPass(const LargestFile& file) {
  // A new cursor for each pass, so that no pass starts from where an earlier one stopped.
  MissingHost host;
  SearchCursor cursor;
  const SearchResult result =
      searchNext(file.path, file.table, file.counts, {"-5", "0", "0", "0"}, cursor, host);
  // Any other outcome would put a time for different work under this name, so the program stops
  // instead.
  if (result.outcome != SearchOutcome::NotFound) {
    std::fprintf(stderr, "the benchmark pass found a match or failed\n");
    std::abort();
  }
}

void BM_SequentialRead(benchmark::State& state) {
  const LargestFile& file = largestFile();
  for (auto _ : state) {
    benchmark::DoNotOptimize(bench::readSequentially(file.path));
  }
}

void BM_SearchPassWithoutMatch(benchmark::State& state) {
  const LargestFile& file = largestFile();
  for (auto _ : state) {
    searchPass(file);
  }
}

void BM_BareWalk(benchmark::State& state) {
  const LargestFile& file = largestFile();
  for (auto _ : state) {
    benchmark::DoNotOptimize(bareWalk(file));
  }
}

BENCHMARK(BM_SequentialRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchPassWithoutMatch)->Unit(benchmark::kMillisecond);

void printRatio() {
  const LargestFile& file = largestFile();
  bench::readSequentially(file.path);
  std::printf(
      "\nCoordinate search, one pass without a match over 2999 x 1000 objects (%.0f MiB), page "
      "cache warm\n",
      static_cast<double>(std::filesystem::file_size(file.path)) / (1 << 20));
  // Both ratios take this side, but each measures it again, next to its own numerator.
  const bench::Side read{"read()", bench::timed([&] { bench::readSequentially(file.path); })};
  // No target here: this ratio shows how much of the search's figure below the walk alone accounts
  // for.
  bench::measureRatio(
      {.name = "bare walk / read()",
       .numerator = {"bare walk", bench::timed([&] { benchmark::DoNotOptimize(bareWalk(file)); })},
       .denominator = read,
       .runs = 10});
  bench::measureRatio({.name = "search pass / read()",
                       .numerator = {"search", bench::timed([&] { searchPass(file); })},
                       .denominator = read,
                       .target = bench::atMost(1.5, bench::Cores::All),
                       .runs = 10});
}

}  // namespace
}  // namespace zelmora

int main(int argc, char** argv) {
  return zelmora::bench::runBenchmarks(argc, argv, zelmora::printRatio);
}
