// export and apply on the largest file, against the plain Python scripts a modder would write
// for the same work (bench/export_peer.py, bench/apply_peer.py), each run as its own process;
// apply of the same edits as JSON, against apply of them as CSV; and apply of rows in another
// order than the file's (shuffled, sorted by y), against apply of the same rows in file order.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "batch/edit_format.h"
#include "batch/row_digest.h"
#include "bench/support/process_run.h"
#include "bench/support/ratio.h"
#include "bench/support/scratch_folder.h"
#include "tests/support/cache_builder.h"

namespace zelmora {
namespace {

using Run = bench::ProcessRun;

Run run(std::vector<std::string> words) {
  return bench::runProcess(std::move(words));
}

struct Files {
  std::filesystem::path folder;
  std::string cache;
  std::string exported;
  std::string edits;          // the export with every object's X raised by one
  std::string jsonEdits;      // the same edits as the JSON export writes them
  std::string editsByY;       // the same rows sorted by y, as a spreadsheet sorts them
  std::string smallCache;     // 300 parts of 1000 objects
  std::string smallEdits;     // its export with every X raised by one
  std::string smallShuffled;  // the same rows shuffled
};

// Reads in past the ':' after the next digest key, writing what it reads to out when given;
// false at the end. A piece between two colons is short, so memory stays small.
bool passDigestKey(std::istream& in, std::ostream* out) {
  const std::string key = "\"" + std::string(edit_format::kDigestColumn) + "\"";
  for (std::string piece; std::getline(in, piece, ':');) {
    if (out != nullptr) {
      *out << piece << (in.eof() ? "" : ":");
    }
    if (piece.ends_with(key)) {
      return true;
    }
  }
  return false;
}

// Each row's digest in the JSON table at path, from the row of the same place in source's.
void copyDigests(const std::string& source, const std::string& path) {
  const std::string copy = path + ".new";
  {
    std::ifstream from(source, std::ios::binary);
    std::ifstream into(path, std::ios::binary);
    std::ofstream out(copy, std::ios::binary | std::ios::trunc);
    // The quote, the digest's text.
    std::array<char, 1 + kRowDigestLength> digest{};
    while (passDigestKey(into, &out) && passDigestKey(from, nullptr)) {
      from.read(digest.data(), digest.size());
      into.ignore(static_cast<std::streamsize>(digest.size()));
      out.write(digest.data(), digest.size());
    }
  }
  std::filesystem::rename(copy, path);
}

constexpr int kSmallParts = 300;

// The cell after the given number of separators of a CSV line.
std::string_view cellOf(std::string_view line, int cell) {
  std::size_t from = 0;
  for (int c = 0; c < cell; ++c) {
    from = line.find(',', from) + 1;
  }
  return line.substr(from, line.find(',', from) - from);
}

// Copies the export at from to to with every object's X raised by one.
void raiseEveryX(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  std::string line;
  std::getline(in, line);
  out << line << '\n';
  while (std::getline(in, line)) {
    std::size_t x = 0;
    for (int c = 0; c < 3; ++c) {
      x = line.find(',', x) + 1;
    }
    const std::size_t end = line.find(',', x);
    float value = 0;
    std::from_chars(line.data() + x, line.data() + end, value);
    char text[32];
    // Fixed notation: "1e+05" for 100000 would read as 99999 rounded to one digit.
    const char* textEnd =
        std::to_chars(text, text + sizeof text, value + 1.0f, std::chars_format::fixed).ptr;
    out << line.substr(0, x) << std::string_view(text, textEnd) << line.substr(end) << '\n';
  }
}

template <typename Reorder>
void writeReordered(const std::string& from, const std::string& to, Reorder&& reorder) {
  std::ifstream in(from, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string_view> rows;
  const std::size_t headerEnd = text.find('\n') + 1;
  for (std::size_t start = headerEnd; start < text.size();) {
    const std::size_t end = text.find('\n', start) + 1;
    rows.emplace_back(text.data() + start, end - start);
    start = end;
  }
  reorder(rows);
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  out << std::string_view(text).substr(0, headerEnd);
  for (const std::string_view row : rows) {
    out << row;
  }
}

// Copies the edits at from to to with their rows in the order reorder leaves them, in a child
// process: a spawned program starts with the peak memory of the process that spawns it as its
// own, so this one never holds a whole table.
template <typename Reorder>
void reorderedRows(const std::string& from, const std::string& to, Reorder&& reorder) {
  const pid_t child = fork();
  if (child == 0) {
    try {
      writeReordered(from, to, reorder);
      _exit(0);
    } catch (...) {
      _exit(1);
    }
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    throw std::runtime_error("cannot write " + to);
  }
}

float yOf(std::string_view row) {
  const std::string_view cell = cellOf(row, 4);
  float y = 0;
  std::from_chars(cell.data(), cell.data() + cell.size(), y);
  return y;
}

const Files& files() {
  static const Files made = [] {
    Files f;
    f.folder = bench::scratchFolder();
    f.cache = (f.folder / "2999x1000.bin").string();
    f.exported = (f.folder / "export.csv").string();
    f.edits = (f.folder / "edits.csv").string();
    // y runs across the parts, as positions on a map do, so that rows sorted by it come from
    // every part in turn.
    test::writeUniformCache(f.cache, 2999, 1000, [](int k, test::PartSpec& part) {
      for (std::size_t j = 0; j < part.objects.size(); ++j) {
        part.objects[j].values[1] = static_cast<float>(j) + static_cast<float>(k) / 4096.0f;
      }
    });
    run({ZELMORA_CLI, "export", f.cache, "-o", f.exported});
    raiseEveryX(f.exported, f.edits);
    f.editsByY = (f.folder / "edits-by-y.csv").string();
    reorderedRows(f.edits, f.editsByY, [](std::vector<std::string_view>& rows) {
      std::vector<std::pair<float, std::string_view>> byY;
      byY.reserve(rows.size());
      for (const std::string_view row : rows) {
        byY.emplace_back(yOf(row), row);
      }
      std::stable_sort(byY.begin(), byY.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i] = byY[i].second;
      }
    });
    f.smallCache = (f.folder / "300x1000.bin").string();
    test::writeUniformCache(f.smallCache, kSmallParts, 1000);
    const std::string smallExport = (f.folder / "small-export.csv").string();
    run({ZELMORA_CLI, "export", f.smallCache, "-o", smallExport});
    f.smallEdits = (f.folder / "small-edits.csv").string();
    raiseEveryX(smallExport, f.smallEdits);
    f.smallShuffled = (f.folder / "small-shuffled.csv").string();
    reorderedRows(f.smallEdits, f.smallShuffled, [](std::vector<std::string_view>& rows) {
      std::shuffle(rows.begin(), rows.end(), std::mt19937(23));
    });
    // The JSON export of a copy the CSV edits were applied to holds the same changes; with the
    // digests of the cache's own JSON export, its rows are edits of the cache, as the CSV's are.
    f.jsonEdits = (f.folder / "edits.json").string();
    const std::string edited = (f.folder / "edited.bin").string();
    const std::string original = (f.folder / "original.json").string();
    std::filesystem::copy_file(f.cache, edited, std::filesystem::copy_options::overwrite_existing);
    run({ZELMORA_CLI, "apply", edited, f.edits});
    run({ZELMORA_CLI, "export", edited, "--format", "json", "-o", f.jsonEdits});
    run({ZELMORA_CLI, "export", f.cache, "--format", "json", "-o", original});
    copyDigests(original, f.jsonEdits);
    std::filesystem::remove(edited);
    std::filesystem::remove(original);
    return f;
  }();
  return made;
}

// A fresh copy of the cache for each apply, so every run changes every X; flushed to the disk,
// as a user's file is, so that neither side pays for writing the copy back.
std::string freshCopy(const std::string& name, const std::string& of = files().cache) {
  return bench::flushedCopy(of, (files().folder / name).string());
}

void BM_ExportCli(benchmark::State& state) {
  const std::string out = (files().folder / "out.csv").string();
  for (auto _ : state) {
    run({ZELMORA_CLI, "export", files().cache, "-o", out});
  }
}

void BM_ApplyCli(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const std::string copy = freshCopy("apply.bin");
    state.ResumeTiming();
    run({ZELMORA_CLI, "apply", copy, files().edits});
  }
}

void BM_ApplyJsonCli(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const std::string copy = freshCopy("apply.bin");
    state.ResumeTiming();
    run({ZELMORA_CLI, "apply", copy, files().jsonEdits});
  }
}

BENCHMARK(BM_ExportCli)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ApplyCli)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ApplyJsonCli)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The peak resident memory of zelmora-cli's runs, on all cores and on two.
struct Peaks {
  double all = 0;
  double two = 0;
  void note(const Run& ran) {
    double& peak = bench::currentCores() == bench::Cores::Two ? two : all;
    peak = std::max(peak, ran.peakMiB);
  }
};

void printPeaks(const Peaks& peaks) {
  std::printf("  zelmora-cli's peak memory %.1f MiB on all cores, %.1f MiB on two\n", peaks.all,
              peaks.two);
}

// apply of the rows in another order than the file's against the same rows in file order, each
// on a fresh copy of cache, with the peak memory of both.
void measureOrderRatio(const std::string& what, const std::string& cache,
                       const std::string& inFileOrder, const std::string& reordered) {
  Peaks orderedPeaks;
  Peaks otherPeaks;
  const auto apply = [&cache](const std::string& edits, Peaks& peaks) {
    return [&cache, &edits, &peaks] {
      const Run ran = run({ZELMORA_CLI, "apply", freshCopy("order.bin", cache), edits});
      peaks.note(ran);
      return ran.seconds;
    };
  };
  bench::measureRatio({.name = "apply " + what + " / file order",
                       .numerator = {what, apply(reordered, otherPeaks)},
                       .denominator = {"file order", apply(inFileOrder, orderedPeaks)},
                       .target = bench::atMost(1.5),
                       .runs = 3});
  std::printf("  peak memory %.1f MiB / %.1f MiB in file order on all cores, %.1f / %.1f on two\n",
              otherPeaks.all, orderedPeaks.all, otherPeaks.two, orderedPeaks.two);
}

void printRatios() {
  const std::string script = ZELMORA_BENCH_DIR;
  const std::string out = (files().folder / "out.csv").string();
  const std::string peerOut = (files().folder / "peer.csv").string();
  std::printf("\nLargest file (2999 parts x 1000 objects), each side a process, page cache warm\n");
  Peaks exportPeaks;
  bench::measureRatio(
      {.name = "export to CSV: Python peer / zelmora-cli",
       .numerator =
           {"Python",
            [&] {
              return run({"python3", script + "/export_peer.py", files().cache, peerOut}).seconds;
            }},
       .denominator = {"zelmora-cli",
                       [&] {
                         const Run ran = run({ZELMORA_CLI, "export", files().cache, "-o", out});
                         exportPeaks.note(ran);
                         return ran.seconds;
                       }},
       .target = bench::atLeast(10),
       .runs = 3});
  printPeaks(exportPeaks);
  Peaks csvPeaks;
  const auto applyCsv = [&] {
    const Run ran = run({ZELMORA_CLI, "apply", freshCopy("apply.bin"), files().edits});
    csvPeaks.note(ran);
    return ran.seconds;
  };
  bench::measureRatio({.name = "apply every X from CSV: Python peer / zelmora-cli",
                       .numerator = {"Python",
                                     [&] {
                                       return run({"python3", script + "/apply_peer.py",
                                                   freshCopy("peer.bin"), files().edits})
                                           .seconds;
                                     }},
                       .denominator = {"zelmora-cli", applyCsv},
                       .target = bench::atLeast(10),
                       .runs = 3});
  printPeaks(csvPeaks);
  Peaks jsonPeaks;
  bench::measureRatio({.name = "apply every X: from JSON / from CSV",
                       .numerator = {"JSON",
                                     [&] {
                                       const Run ran =
                                           run({ZELMORA_CLI, "apply", freshCopy("apply-json.bin"),
                                                files().jsonEdits});
                                       jsonPeaks.note(ran);
                                       return ran.seconds;
                                     }},
                       .denominator = {"CSV", applyCsv},
                       .target = bench::atMost(3, bench::Cores::All),
                       .runs = 3});
  printPeaks(jsonPeaks);
  std::printf("\napply of every X, rows in another order than the file's, page cache warm\n");
  measureOrderRatio("300x1000 rows shuffled", files().smallCache, files().smallEdits,
                    files().smallShuffled);
  measureOrderRatio("2999x1000 rows sorted by y", files().cache, files().edits, files().editsByY);
  std::filesystem::remove_all(files().folder);
}

}  // namespace
}  // namespace zelmora

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  zelmora::printRatios();
  zelmora::bench::printRatioSummary();
  benchmark::Shutdown();
  return 0;
}
