/*
 * Holds the bytes read from the stream but not yet handed out in one buffer: fill() and fillTo()
 * append at its end, cut() takes a block off its front and moves the offset on by that block's
 * length.
 */
#include "cli/edit_blocks.h"

namespace zelmora::cli {

bool EditInput::fill(std::size_t count) {
  if (m_exhausted) {
    return false;
  }
  const std::size_t had = m_bytes.size();
  m_bytes.resize(had + count);
  m_in.read(m_bytes.data() + had, static_cast<std::streamsize>(count));
  const auto got = static_cast<std::size_t>(m_in.gcount());
  m_bytes.resize(had + got);
  // A short read marks the end: asking for 100 bytes and getting 40 keeps the 40 and still returns
  // true, and the next call returns false.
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
  // The tail is copied before the resize below drops it; length may not exceed m_bytes.size().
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
  if (m_recycled.size() < kMostRecycled) {
    m_recycled.push_back(std::move(bytes));
  }
}

}  // namespace zelmora::cli
