// The input of apply read in blocks, for the CSV and the JSON reader alike: each block holds
// whole records (or whole elements of the edits' list) and is cut from the input in input order
// by one thread at a time; the thread that cut it then splits it and has its rows checked ahead,
// while the next block is cut on another; the blocks are taken in input order on one thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <mutex>
#include <string_view>
#include <vector>

#include "cli/ordered_prefetch.h"

namespace zelmora::cli {

// A record longer than this is no row of an export, nor a text in quotes longer than this a
// value or a name of one; either would only make the buffer grow.
inline constexpr std::size_t kLongestRecord = 1 << 20;
// The bytes of whole records split on one thread at a time: a thousand rows or so, few enough
// that the blocks under way stay small, enough that handing them over between the threads costs
// little.
inline constexpr std::size_t kBlockBytes = 1 << 17;

// The bytes read from the input and not yet cut into blocks.
class EditInput {
 public:
  explicit EditInput(std::istream& in) : m_in(in) {}

  [[nodiscard]] std::string_view bytes() const { return {m_bytes.data(), m_bytes.size()}; }
  // Where bytes() start in the input.
  [[nodiscard]] std::int64_t offset() const { return m_offset; }
  // True once the input has nothing more.
  [[nodiscard]] bool exhausted() const { return m_exhausted; }

  // Reads up to count more bytes; false when the input had nothing more.
  bool fill(std::size_t count);
  // Reads until bytes() holds at least count bytes or the input ends.
  void fillTo(std::size_t count);
  // The first length bytes of bytes(), taken away: a block's.
  [[nodiscard]] std::vector<char> cut(std::size_t length);

 private:
  std::istream& m_in;
  std::vector<char> m_bytes;
  std::int64_t m_offset = 0;
  bool m_exhausted = false;
};

// The reading threads of a reader: at most `most` (as many as the cores allow), each with
// `aheadEach` blocks under way.
struct ReadingThreads {
  unsigned most = 1;
  std::size_t aheadEach = 1;
};

// Blocks cut and split on the reading threads and handed over in input order. cut() is called
// for each block in turn, on one thread at a time; split() is called with what it returned on
// the same thread, at the same time as other blocks are cut and split, and must allow that.
// take() returns the split blocks in input order and rethrows what cut() or split() threw.
template <typename Split>
class InOrderBlocks {
 public:
  template <typename Cut, typename SplitBlock>
  InOrderBlocks(ReadingThreads threads, Cut cut, SplitBlock split)
      : m_threads(prefetchThreads(threads.most)),
        m_turns(m_threads * threads.aheadEach),
        m_prefetch(
            SIZE_MAX, [this, cut, split](std::size_t i) { return split(cutInTurn(i, cut)); },
            m_threads, m_turns.size()) {}

  Split take() { return m_prefetch.take(); }

 private:
  // Block i is cut only after block i - 1, whichever thread cuts it. The blocks under way are
  // fewer than the turns, so each turn has one thread to wake at most.
  template <typename Cut>
  auto cutInTurn(std::size_t i, const Cut& cut) {
    std::unique_lock lock(m_reading);
    m_turns[i % m_turns.size()].wait(lock, [&] { return m_blocksCut == i; });
    const auto passTurn = [&] {
      ++m_blocksCut;
      lock.unlock();
      m_turns[(i + 1) % m_turns.size()].notify_one();
    };
    try {
      auto block = cut();
      passTurn();
      return block;
    } catch (...) {
      passTurn();
      throw;
    }
  }

  const unsigned m_threads;
  std::mutex m_reading;
  std::vector<std::condition_variable> m_turns;
  std::size_t m_blocksCut = 0;  // guarded by m_reading
  // Last, as its threads use the members above from the start.
  OrderedPrefetch<Split> m_prefetch;
};

}  // namespace zelmora::cli
