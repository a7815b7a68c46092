// The input of apply read in blocks, for the CSV and the JSON reader alike: each block holds
// whole records (or whole elements of the edits' list) and is cut from the input in input order
// on a thread of its own; the reading threads split the blocks and have their rows checked ahead;
// the blocks are taken in input order on one thread.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <istream>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "batch/ordered_prefetch.h"

namespace zelmora {

// A record longer than this is no row of an export, nor a text in quotes longer than this a
// value or a name of one; either would only make the buffer grow.
inline constexpr std::size_t kLongestRecord = 1 << 20;
// The bytes of whole records split on one thread at a time: a thousand rows or so, few enough
// that the blocks under way stay small, enough that handing them over between the threads costs
// little.
inline constexpr std::size_t kBlockBytes = 1 << 17;

// The input read on a thread of its own, a few chunks ahead of what is taken of it, so that its
// copying out of the system goes on while what came before is cut. Its first chunk, and all of
// it when no thread can be started, is read as it is taken.
class ReadAhead {
 public:
  explicit ReadAhead(std::istream& in);
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Appends the next count bytes of the input to bytes, fewer only at its end; returns how many.
  // Rethrows what reading threw.
  std::size_t take(std::vector<char>& bytes, std::size_t count);

 private:
  std::thread startReader();
  void readAll();
  // Makes the next chunk the one taken from; false at the end of the input.
  bool nextChunk();

  std::istream& m_in;
  std::mutex m_mutex;
  std::condition_variable m_read;   // a chunk was read, or the input ended
  std::condition_variable m_taken;  // a chunk was taken, or the reading stops
  // Guarded by m_mutex: the chunks read and not taken, the taken ones to read into again.
  std::deque<std::vector<char>> m_chunks;
  std::vector<std::vector<char>> m_spare;
  bool m_ended = false;
  bool m_stopping = false;
  std::exception_ptr m_failure;
  // The chunk being taken from, and whether the reader reads, on the taking thread.
  std::vector<char> m_chunk;
  std::size_t m_chunkTaken = 0;
  bool m_triedReader = false;
  bool m_reading = false;
  std::thread m_reader;
};

// The bytes read from the input and not yet cut into blocks.
class EditInput {
 public:
  explicit EditInput(std::istream& in) : m_input(in) {}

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
  // Takes back the bytes of a block once it is done with, to read into again: fresh memory
  // costs the system more than reading into it. Callable on any thread.
  void recycle(std::vector<char> bytes);

 private:
  ReadAhead m_input;
  std::vector<char> m_bytes;
  std::int64_t m_offset = 0;
  bool m_exhausted = false;
  std::mutex m_recycling;
  std::vector<std::vector<char>> m_recycled;  // guarded by m_recycling
};

// The reading threads of a reader: at most `most` (as many as the cores allow), each with
// `aheadEach` blocks under way.
struct ReadingThreads {
  unsigned most = 1;
  std::size_t aheadEach = 1;
};
// No thread at all: each block is cut and split as it is taken, on the taking thread, as for an
// input of one block, where threads would cost more than they bring.
inline constexpr ReadingThreads kNoReadingThreads{.most = 0};

// Blocks cut in input order and split on the reading threads, and handed over in input order.
// cut() returns the next block, or nullopt once there is none (and again if asked again); it is
// called for each block in turn on the cutting thread, a few blocks ahead of the splitting, or on
// the reading threads one at a time when that thread cannot be started or there are none.
// split() is called with what it returned, or with nullopt past the last block, on the reading
// threads at the same time as blocks are cut and split, and must allow that. take() returns the
// split blocks in input order and rethrows what cut() or split() threw.
template <typename Block, typename Split>
class InOrderBlocks {
 public:
  template <typename Cut, typename SplitBlock>
  InOrderBlocks(ReadingThreads threads, Cut cut, SplitBlock split)
      : m_cut(std::move(cut)),
        m_threads(threads.most == 0 ? 0 : prefetchThreads(threads.most)),
        m_waiting(std::max<std::size_t>(1, m_threads * threads.aheadEach)),
        m_cutter(m_threads == 0 ? std::thread() : startCutter()),
        m_prefetch(
            SIZE_MAX, [this, split](std::size_t i) { return split(cutBlock(i)); }, m_threads,
            m_waiting.size()) {}
  InOrderBlocks(const InOrderBlocks&) = delete;
  InOrderBlocks& operator=(const InOrderBlocks&) = delete;
  ~InOrderBlocks() {
    {
      const std::lock_guard lock(m_mutex);
      m_stopping = true;
    }
    m_space.notify_all();
    for (std::condition_variable& waiting : m_waiting) {
      waiting.notify_all();
    }
    if (m_cutter.joinable()) {
      m_cutter.join();
    }
  }

  Split take() { return m_prefetch.take(); }

 private:
  static constexpr std::size_t kCutAhead = 2;

  // A block cut, or why none was.
  struct Cut {
    std::optional<Block> block;
    std::exception_ptr failure;
  };

  std::thread startCutter() {
    try {
      return std::thread([this] { cutAll(); });
    } catch (const std::system_error&) {
      // The reading threads cut the blocks in turn.
      return {};
    }
  }

  // Cuts block after block, a few ahead of those being split: enough that a reading thread
  // seldom waits for one.
  void cutAll() {
    for (std::size_t i = 0;; ++i) {
      {
        std::unique_lock lock(m_mutex);
        m_space.wait(lock, [&] { return m_stopping || m_cutBlocks.size() < kCutAhead; });
        if (m_stopping) {
          return;
        }
      }
      Cut cut = cutNext();
      const bool last = cut.failure || !cut.block;
      {
        const std::lock_guard lock(m_mutex);
        m_cutBlocks.emplace(i, std::move(cut));
        m_cutCount = i + 1;
        m_cutEnded = last;
      }
      if (last) {
        for (std::condition_variable& waiting : m_waiting) {
          waiting.notify_all();
        }
        return;
      }
      m_waiting[i % m_waiting.size()].notify_one();
    }
  }

  Cut cutNext() {
    Cut cut;
    try {
      cut.block = m_cut();
    } catch (...) {
      cut.failure = std::current_exception();
    }
    return cut;
  }

  // Block i once it is cut; nullopt past the last one. The blocks under way are fewer than the
  // waiting places, so each has one thread to wake at most.
  std::optional<Block> cutBlock(std::size_t i) {
    std::unique_lock lock(m_mutex);
    std::condition_variable& waiting = m_waiting[i % m_waiting.size()];
    if (!m_cutting) {
      waiting.wait(lock, [&] { return m_stopping || m_cutCount == i; });
      if (!m_stopping) {
        m_cutBlocks.emplace(i, cutNext());
        m_cutCount = i + 1;
        m_waiting[m_cutCount % m_waiting.size()].notify_one();
      }
    }
    waiting.wait(lock, [&] {
      return m_stopping || m_cutBlocks.contains(i) || (m_cutEnded && i >= m_cutCount);
    });
    const auto found = m_cutBlocks.find(i);
    if (found == m_cutBlocks.end()) {
      return std::nullopt;
    }
    Cut cut = std::move(found->second);
    m_cutBlocks.erase(found);
    lock.unlock();
    m_space.notify_one();
    if (cut.failure) {
      std::rethrow_exception(cut.failure);
    }
    return std::move(cut.block);
  }

  const std::function<std::optional<Block>()> m_cut;
  const unsigned m_threads;
  std::mutex m_mutex;
  std::vector<std::condition_variable> m_waiting;  // a block was cut, or the cutting ended
  std::condition_variable m_space;                 // a cut block is being split
  // Guarded by m_mutex: the blocks cut and not yet split, and how many were cut.
  std::map<std::size_t, Cut> m_cutBlocks;
  std::size_t m_cutCount = 0;
  bool m_cutEnded = false;  // the last block is cut
  bool m_stopping = false;
  std::thread m_cutter;
  const bool m_cutting = m_cutter.joinable();  // the cutter cuts, not the reading threads
  // Last, as its threads use the members above from the start.
  OrderedPrefetch<Split> m_prefetch;
};

}  // namespace zelmora
