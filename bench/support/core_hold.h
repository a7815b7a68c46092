// Measurements held to fewer cores than the machine has: every thread of this process, and so
// every thread and process they start, kept to two of the CPUs the process may run on.
#pragma once

#include <sched.h>

#include <string>

namespace zelmora::bench {

enum class Cores { All, Two };

// Holds every thread of this process to the CPUs `cores` names while it lives, then gives each
// thread back the set this one was allowed when the hold began. Cores::All holds nothing.
// Throws std::runtime_error when the kernel refuses a mask.
class CoreHold {
 public:
  explicit CoreHold(Cores cores);
  ~CoreHold();
  CoreHold(const CoreHold&) = delete;
  CoreHold& operator=(const CoreHold&) = delete;

 private:
  cpu_set_t m_allowed;
  bool m_holding;
};

// The cores a measurement runs on now: Two while a CoreHold on two lives.
[[nodiscard]] Cores currentCores();

// The CPUs `cores` stands for, as "all 15 cores (0-14)" or "two cores (0,1)".
[[nodiscard]] std::string describeCores(Cores cores);

}  // namespace zelmora::bench
