/*
 * Reads an input stream in fixed chunks, on a background thread once it proves longer than one,
 * and gathers the bytes in a buffer from whose front blocks are cut. EditInput::fill pulls bytes
 * through ReadAhead::take, which copies from the current chunk and asks nextChunk for more; cut
 * gives the front away and keeps the tail for the next block. One thread at a time uses the
 * stream: once startReader succeeds, only readAll touches it.
 */
#include "batch/apply/edit_blocks.h"

#include <algorithm>

namespace zelmora {

namespace {

// The input is read in chunks of this many bytes, this many ahead.
constexpr std::size_t kChunkBytes = 1 << 18;
constexpr std::size_t kChunksAhead = 4;

}  // namespace

ReadAhead::ReadAhead(std::istream& in) : m_in(in) {}

std::thread ReadAhead::startReader() {
  try {
    return std::thread([this] { readAll(); });
  } catch (const std::system_error&) {
    // take() reads on.
    return {};
  }
}

ReadAhead::~ReadAhead() {
  {
    const std::lock_guard lock(m_mutex);
    // Set under the mutex so that the reader cannot test m_stopping, miss the change and then
    // sleep through the notify, which would hang the join.
    m_stopping = true;
  }
  m_taken.notify_one();
  if (m_reader.joinable()) {
    m_reader.join();
  }
}

void ReadAhead::readAll() {
  try {
    for (;;) {
      std::vector<char> chunk;
      {
        std::unique_lock lock(m_mutex);
        m_taken.wait(lock, [&] { return m_stopping || m_chunks.size() < kChunksAhead; });
        if (m_stopping) {
          return;
        }
        if (!m_spare.empty()) {
          chunk = std::move(m_spare.back());
          m_spare.pop_back();
        }
      }
      // A spare chunk keeps its size: only the last one read is shorter.
      chunk.resize(kChunkBytes);
      // Read without the lock, so that take() can go on emptying queued chunks while the stream
      // blocks.
      m_in.read(chunk.data(), static_cast<std::streamsize>(kChunkBytes));
      const auto got = static_cast<std::size_t>(m_in.gcount());
      chunk.resize(got);
      {
        const std::lock_guard lock(m_mutex);
        if (got > 0) {
          m_chunks.push_back(std::move(chunk));
        }
        // A short chunk marks the end, so an input of exactly two full chunks needs a third read,
        // of 0 bytes, which queues nothing.
        m_ended = got < kChunkBytes;
      }
      m_read.notify_one();
      if (got < kChunkBytes) {
        return;
      }
    }
  } catch (...) {
    {
      const std::lock_guard lock(m_mutex);
      m_failure = std::current_exception();
      m_ended = true;
    }
    m_read.notify_one();
  }
}

std::size_t ReadAhead::take(std::vector<char>& bytes, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    if (m_chunkTaken == m_chunk.size() && !nextChunk()) {
      break;
    }
    const std::size_t part = std::min(count - got, m_chunk.size() - m_chunkTaken);
    const auto from = m_chunk.begin() + static_cast<std::ptrdiff_t>(m_chunkTaken);
    bytes.insert(bytes.end(), from, from + static_cast<std::ptrdiff_t>(part));
    m_chunkTaken += part;
    got += part;
  }
  return got;
}

bool ReadAhead::nextChunk() {
  m_chunkTaken = 0;
  if (m_reading) {
    std::unique_lock lock(m_mutex);
    if (!m_chunk.empty()) {
      m_spare.push_back(std::move(m_chunk));
    }
    m_read.wait(lock, [&] { return !m_chunks.empty() || m_ended; });
    // Chunks read before a failure are still handed out: the exception surfaces only once the
    // queue is empty.
    if (m_chunks.empty()) {
      m_chunk.clear();
      if (m_failure) {
        std::rethrow_exception(m_failure);
      }
      return false;
    }
    m_chunk = std::move(m_chunks.front());
    m_chunks.pop_front();
    lock.unlock();
    m_taken.notify_one();
    return true;
  }
  if (m_ended) {
    m_chunk.clear();
    return false;
  }
  m_chunk.resize(kChunkBytes);
  m_in.read(m_chunk.data(), static_cast<std::streamsize>(kChunkBytes));
  m_chunk.resize(static_cast<std::size_t>(m_in.gcount()));
  m_ended = m_chunk.size() < kChunkBytes;
  // An input of one chunk is read without a thread; a longer one on the reader's from the
  // second chunk on.
  if (!m_ended && !m_triedReader) {
    // Set before the attempt, so that a thread that could not start is not tried again at each
    // later chunk.
    m_triedReader = true;
    m_reader = startReader();
    m_reading = m_reader.joinable();
  }
  return !m_chunk.empty();
}

bool EditInput::fill(std::size_t count) {
  if (m_exhausted) {
    return false;
  }
  const std::size_t got = m_input.take(m_bytes, count);
  m_exhausted = got < count;
  return got > 0;
}

void EditInput::fillTo(std::size_t count) {
  if (m_bytes.size() < count) {
    m_bytes.reserve(count);
    fill(count - m_bytes.size());
  }
}

std::vector<char> EditInput::cut(std::size_t length) {
  std::vector<char> rest;
  {
    const std::lock_guard lock(m_recycling);
    if (!m_recycled.empty()) {
      rest = std::move(m_recycled.back());
      m_recycled.pop_back();
    }
  }
  // With 10 bytes held and length 7, rest gets the last 3 and m_offset grows by 7. The tail must
  // be copied before the resize drops it, and length must not exceed the bytes held.
  rest.assign(m_bytes.begin() + static_cast<std::ptrdiff_t>(length), m_bytes.end());
  m_bytes.resize(length);
  std::vector<char> block = std::move(m_bytes);
  m_bytes = std::move(rest);
  m_offset += static_cast<std::int64_t>(length);
  return block;
}

void EditInput::recycle(std::vector<char> bytes) {
  // A few are enough for the blocks that come back while one is being filled.
  constexpr std::size_t kMostRecycled = 4;
  const std::lock_guard lock(m_recycling);
  // With four already kept, the memory is freed on return instead.
  if (m_recycled.size() < kMostRecycled) {
    m_recycled.push_back(std::move(bytes));
  }
}

}  // namespace zelmora
