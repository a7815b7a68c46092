#include "bench/support/core_hold.h"

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelmora::bench {
namespace {

cpu_set_t allowedNow() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
    throw std::runtime_error(std::string("sched_getaffinity: ") + std::strerror(errno));
  }
  return allowed;
}

std::vector<std::size_t> cpusOf(const cpu_set_t& set) {
  std::vector<std::size_t> cpus;
  for (std::size_t cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &set)) {
      cpus.push_back(cpu);
    }
  }
  return cpus;
}

// The first two CPUs of those allowed, as `taskset -c 0,1` picks them on an unrestricted machine.
cpu_set_t firstTwo(const cpu_set_t& allowed) {
  cpu_set_t two;
  CPU_ZERO(&two);
  const std::vector<std::size_t> cpus = cpusOf(allowed);
  for (std::size_t i = 0; i < cpus.size() && i < 2; ++i) {
    CPU_SET(cpus[i], &two);
  }
  return two;
}

// Every thread, not only this one: a thread started before the hold (a pool) would run on.
void setEveryThread(const cpu_set_t& mask) {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    const pid_t thread = static_cast<pid_t>(std::stol(task.path().filename().string()));
    // A thread that ended since the listing is no longer there to hold.
    if (sched_setaffinity(thread, sizeof mask, &mask) != 0 && errno != ESRCH) {
      throw std::runtime_error(std::string("sched_setaffinity: ") + std::strerror(errno));
    }
  }
}

// "0-14" or "0,1": runs of consecutive CPUs joined by a dash.
std::string cpuList(const std::vector<std::size_t>& cpus) {
  std::string text;
  for (std::size_t i = 0; i < cpus.size();) {
    std::size_t end = i;
    while (end + 1 < cpus.size() && cpus[end + 1] == cpus[end] + 1) {
      ++end;
    }
    text += (text.empty() ? "" : ",") + std::to_string(cpus[i]);
    if (end > i) {
      text += (end == i + 1 ? "," : "-") + std::to_string(cpus[end]);
    }
    i = end + 1;
  }
  return text;
}

Cores g_current = Cores::All;
// What the process was allowed as it started, for describing the cores while a hold is on.
const cpu_set_t g_startAllowed = allowedNow();

}  // namespace

CoreHold::CoreHold(Cores cores) : m_allowed(allowedNow()), m_holding(cores == Cores::Two) {
  if (m_holding) {
    setEveryThread(firstTwo(m_allowed));
    g_current = Cores::Two;
  }
}

CoreHold::~CoreHold() {
  if (m_holding) {
    g_current = Cores::All;
    try {
      setEveryThread(m_allowed);
    } catch (const std::runtime_error& error) {
      // Left held, every figure after this one would be a two cores' figure under another name.
      std::fprintf(stderr, "cannot let go of the two cores: %s\n", error.what());
      std::abort();
    }
  }
}

Cores currentCores() {
  return g_current;
}

std::string describeCores(Cores cores) {
  const std::vector<std::size_t> cpus =
      cpusOf(cores == Cores::All ? g_startAllowed : firstTwo(g_startAllowed));
  const std::string count = cores == Cores::All ? "all " + std::to_string(cpus.size())
                            : cpus.size() == 2  ? "two"
                                                : std::to_string(cpus.size());
  return count + (cpus.size() == 1 ? " core (" : " cores (") + cpuList(cpus) + ")";
}

}  // namespace zelmora::bench
