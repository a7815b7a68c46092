// export and apply on the largest file, against the plain Python scripts a modder would write
// for the same work (bench/export_peer.py, bench/apply_peer.py), each run as its own process;
// and apply of the same edits as JSON, against apply of them as CSV.
#include <benchmark/benchmark.h>

#include <array>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "batch/edit_format.h"
#include "batch/row_digest.h"
#include "bench/support/process_run.h"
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
  std::string edits;      // the export with every object's X raised by one
  std::string jsonEdits;  // the same edits as the JSON export writes them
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

const Files& files() {
  static const Files made = [] {
    Files f;
    f.folder = std::filesystem::temp_directory_path() / "zelmora-batch-bench";
    std::filesystem::create_directories(f.folder);
    f.cache = (f.folder / "2999x1000.bin").string();
    f.exported = (f.folder / "export.csv").string();
    f.edits = (f.folder / "edits.csv").string();
    test::writeUniformCache(f.cache, 2999, 1000);
    run({ZELMORA_CLI, "export", f.cache, "-o", f.exported});
    std::ifstream in(f.exported, std::ios::binary);
    std::ofstream out(f.edits, std::ios::binary | std::ios::trunc);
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
      const char* textEnd = std::to_chars(text, text + sizeof text, value + 1.0f).ptr;
      out << line.substr(0, x) << std::string_view(text, textEnd) << line.substr(end) << '\n';
    }
    out.close();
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
std::string freshCopy(const std::string& name) {
  return bench::flushedCopy(files().cache, (files().folder / name).string());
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

void printRatios() {
  const std::string script = ZELMORA_BENCH_DIR;
  const std::string out = (files().folder / "out.csv").string();
  const std::string peerOut = (files().folder / "peer.csv").string();
  std::printf(
      "\nLargest file (2999 parts x 1000 objects), each side a process, page cache warm:\n");
  const Run exportCli = run({ZELMORA_CLI, "export", files().cache, "-o", out});
  const Run exportPeer = run({"python3", script + "/export_peer.py", files().cache, peerOut});
  std::printf(
      "  export objects to CSV  zelmora-cli %7.2f s (peak %5.1f MiB)  Python %7.2f s  "
      "ratio %.1fx\n",
      exportCli.seconds, exportCli.peakMiB, exportPeer.seconds,
      exportPeer.seconds / exportCli.seconds);
  const std::string ours = freshCopy("apply.bin");
  const Run applyCli = run({ZELMORA_CLI, "apply", ours, files().edits});
  const std::string theirs = freshCopy("peer.bin");
  const Run applyPeer = run({"python3", script + "/apply_peer.py", theirs, files().edits});
  std::printf(
      "  apply every X from CSV zelmora-cli %7.2f s (peak %5.1f MiB)  Python %7.2f s  "
      "ratio %.1fx\n",
      applyCli.seconds, applyCli.peakMiB, applyPeer.seconds, applyPeer.seconds / applyCli.seconds);
  const std::string jsonCopy = freshCopy("apply-json.bin");
  const Run applyJson = run({ZELMORA_CLI, "apply", jsonCopy, files().jsonEdits});
  std::printf(
      "  apply every X from JSON zelmora-cli %7.2f s (peak %5.1f MiB)  JSON/CSV apply %.1fx\n",
      applyJson.seconds, applyJson.peakMiB, applyJson.seconds / applyCli.seconds);
  std::filesystem::remove_all(files().folder);
}

}  // namespace
}  // namespace zelmora

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  zelmora::printRatios();
  benchmark::Shutdown();
  return 0;
}
