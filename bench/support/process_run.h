// What the benchmarks that time whole programs share: a run of one process to its end, and a
// copy of a file flushed to the disk as a user's file is.
#pragma once

#include <string>
#include <vector>

namespace zelmora::bench {

struct ProcessRun {
  double seconds = 0;
  double peakMiB = 0;  // the peak resident memory
};

// Runs words (the program first, found on PATH when it has no slash) to its end with stdout
// into output. Throws std::runtime_error when it cannot start or does not exit with 0.
ProcessRun runProcess(std::vector<std::string> words, const std::string& output = "/dev/null");

// Copies from into to, over what is there, and flushes the copy to the disk; returns to.
std::string flushedCopy(const std::string& from, const std::string& to);

}  // namespace zelmora::bench
