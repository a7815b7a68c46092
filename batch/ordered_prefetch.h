// Work done ahead on a few threads and handed over in order, holding at most `ahead` results:
// the diff reads the next part pairs of both files while it compares the current one, export
// reads and writes as CSV text the rows of the next parts, and apply's CSV reader splits and
// checks the next blocks of records while the current rows are taken.
#pragma once

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace zelmora {

// The threads a prefetch starts: as many as the cores the process may run on (a container or
// taskset may allow fewer than the machine has), at most `most`.
inline unsigned prefetchThreads(unsigned most) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  const int cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0
                        ? CPU_COUNT(&allowed)
                        : static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(static_cast<unsigned>(std::max(cores, 1)), 1u, most);
}

template <typename T>
class OrderedPrefetch {
 public:
  // produce(i) for i = 0 .. count - 1 on `threads` threads, at most `ahead` (>= 1) results ahead
  // of take().
  OrderedPrefetch(std::size_t count, std::function<T(std::size_t)> produce, unsigned threads,
                  std::size_t ahead)
      : m_count(count), m_produce(std::move(produce)), m_slots(ahead) {
    try {
      for (unsigned t = 0; t < threads; ++t) {
        m_threads.emplace_back([this] { work(); });
      }
    } catch (const std::system_error&) {
      // Fewer threads do the same work; with none, take() produces each result itself.
    }
  }
  OrderedPrefetch(const OrderedPrefetch&) = delete;
  OrderedPrefetch& operator=(const OrderedPrefetch&) = delete;
  ~OrderedPrefetch() {
    {
      const std::lock_guard lock(m_mutex);
      m_stopping = true;
    }
    m_space.notify_all();
    for (std::thread& thread : m_threads) {
      thread.join();
    }
  }

  // The result of the next index in order, once it is there; rethrows what produce threw.
  T take() {
    if (m_threads.empty()) {
      return m_produce(m_taken++);
    }
    std::unique_lock lock(m_mutex);
    Slot& slot = m_slots[m_taken % m_slots.size()];
    m_ready.wait(lock, [&] { return slot.value || slot.failure; });
    const std::exception_ptr failure = slot.failure;
    std::optional<T> value = std::move(slot.value);
    slot = Slot{};
    ++m_taken;
    lock.unlock();
    m_space.notify_one();
    if (failure) {
      std::rethrow_exception(failure);
    }
    return std::move(*value);
  }

 private:
  struct Slot {
    std::optional<T> value;
    std::exception_ptr failure;
  };

  void work() {
    for (;;) {
      std::size_t index = 0;
      {
        std::unique_lock lock(m_mutex);
        // Index i may start once i - ahead has been taken, as the two share a slot.
        m_space.wait(lock, [&] {
          return m_stopping || m_next >= m_count || m_next < m_taken + m_slots.size();
        });
        if (m_stopping || m_next >= m_count) {
          return;
        }
        index = m_next++;
      }
      Slot result;
      try {
        result.value = m_produce(index);
      } catch (...) {
        result.failure = std::current_exception();
      }
      {
        const std::lock_guard lock(m_mutex);
        m_slots[index % m_slots.size()] = std::move(result);
      }
      // Only take() waits for a result.
      m_ready.notify_one();
    }
  }

  const std::size_t m_count;
  const std::function<T(std::size_t)> m_produce;
  // Guards m_slots, m_next, m_taken and m_stopping below; m_ready and m_space wait on it.
  std::mutex m_mutex;
  std::vector<Slot> m_slots;
  std::size_t m_next = 0;  // the next index a thread produces
  std::size_t m_taken = 0;
  bool m_stopping = false;
  std::condition_variable m_ready;  // a result arrived
  std::condition_variable m_space;  // a slot was freed, or the prefetch stops
  std::vector<std::thread> m_threads;
};

}  // namespace zelmora
