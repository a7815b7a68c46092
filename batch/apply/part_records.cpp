/*
 * Finds one object's record by starting from a nearby offset kept in memory and hopping forward
 * over size fields. PartRecords reads each part on its first request, publishes it through an
 * atomic slot and gives out references to it. ObjectRecords takes such a part, picks the mark
 * before the wanted object and walks inside a byte window. Where the window falls short it reloads
 * once at the mark, then reads through CacheFile. Its window and open files change without a lock,
 * so an instance belongs to one thread.
 */
#include "batch/apply/part_records.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <span>

#include "actions/selection.h"
#include "model/format.h"
#include "model/little_endian.h"
#include "model/offset.h"
#include "model/record_name.h"

namespace zelmora {

PartRecords::PartRecords(const std::string& path, const PartTable& table, FileSystem& files)
    : m_path(path),
      m_table(table),
      m_files(files),
      m_parts(static_cast<std::size_t>(table.partCount())) {}

PartRecords::~PartRecords() = default;

const IndexedPart& PartRecords::part(std::int32_t k) {
  std::atomic<const IndexedPart*>& slot = m_parts[static_cast<std::size_t>(k)];
  if (const IndexedPart* known = slot.load(std::memory_order_acquire)) {
    return *known;
  }
  // The file is read before the mutex is taken, so threads that want different parts do not wait
  // for each other.
  std::unique_ptr<IndexedPart> made = read(k);
  const IndexedPart* expected = nullptr;
  // Two threads that read the same part at once keep the first one's.
  if (!slot.compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel)) {
    // The failed exchange has put the winner's pointer in expected; this thread's copy is freed on
    // return.
    return *expected;
  }
  const std::lock_guard lock(m_mutex);
  // Growing m_owned moves only the pointers, so references given out earlier stay valid.
  m_owned.push_back(std::move(made));
  return *m_owned.back();
}

// A SelectionFailed becomes text in the part, so the failure is kept like a success and later
// calls do not read again. Any other exception leaves the slot null, and the next call for k tries
// anew.
std::unique_ptr<IndexedPart> PartRecords::read(std::int32_t k) const {
  auto part = std::make_unique<IndexedPart>();
  try {
    SelectedPart selected = selectPart(m_path, m_table, k, m_files);
    part->values = selected.values;
    part->objectCount = selected.objects.size();
    // With 20 objects this keeps the offsets of objects 0, 8 and 16.
    for (std::size_t j = 0; j < selected.objects.size(); j += IndexedPart::kMarkEvery) {
      part->marks.push_back(selected.objects[j].recordOffset());
    }
  } catch (const SelectionFailed& error) {
    if (error.partValues()) {
      part->values = *error.partValues();
      part->listingError = error.what();
    } else {
      part->partError = error.what();
    }
  }
  return part;
}

ObjectRecords::~ObjectRecords() = default;

void ObjectRecords::read(const IndexedPart& part, std::size_t j, ObjectEntry& entry,
                         ObjectValues& values) {
  // Object 21 starts from marks[2], which is object 16, and takes 5 steps.
  const std::int32_t mark = part.marks[j / IndexedPart::kMarkEvery];
  const std::size_t steps = j % IndexedPart::kMarkEvery;
  if (fromWindow(mark, steps, entry, values)) {
    return;
  }
  // The window now begins at the mark itself, which gives the walk the most room a window can.
  load(mark);
  if (fromWindow(mark, steps, entry, values)) {
    return;
  }
  if (!m_file) {
    m_file.emplace(CacheFile::openRead(m_path, m_files));
  }
  std::int32_t recordOffset = mark;
  for (std::size_t step = 0; step < steps; ++step) {
    // A record begins with its size, so adding that to its offset gives the next record.
    recordOffset = checkedAdd(recordOffset, m_file->readInt32(recordOffset));
  }
  entry.size = m_file->readInt32(recordOffset);
  readRecordName(*m_file, recordOffset, entry);
  values = readObjectValues(*m_file, entry.valueOffset);
}

void ObjectRecords::load(std::int64_t offset) {
  if (!m_platformFile) {
    m_platformFile = m_files.open(m_path, OpenMode::Read);
    m_length = m_platformFile->length();
  }
  const std::int64_t windowEnd = m_windowStart + m_windowLength;
  // A window of 1024 bytes at 1000 ends at 2024, so offset 6000 follows on (below 6120) and 7000
  // is a jump.
  const bool followsOn =
      m_windowLength > 0 && offset >= m_windowStart && offset < windowEnd + kFollowingWindow;
  const std::int64_t length =
      std::min(followsOn ? kFollowingWindow : kJumpWindow, m_length - offset);
  m_windowStart = offset;
  // Emptied before the read, so that if readAt throws, old bytes are not taken for those at the
  // new offset.
  m_windowLength = 0;
  if (length > 0) {
    m_windowLength = static_cast<std::int64_t>(m_platformFile->readAt(
        offset, std::span(m_window).first(static_cast<std::size_t>(length))));
  }
}

bool ObjectRecords::fromWindow(std::int32_t mark, std::size_t steps, ObjectEntry& entry,
                               ObjectValues& values) const {
  if (mark < m_windowStart || mark >= m_windowStart + m_windowLength) {
    return false;
  }
  const std::int64_t end = m_windowLength;
  const auto word = [&](std::int64_t at) {
    return static_cast<std::int32_t>(decodeLittleEndian32(m_window.data() + at));
  };
  // Every field read lies whole in the window, so the walk's sizes are the listing's.
  std::int64_t at = mark - m_windowStart;
  for (std::size_t step = 0; step < steps; ++step) {
    if (at + 4 > end) {
      return false;
    }
    at += word(at);
    // A negative size could lead in front of the window, where the next word would be read out of
    // bounds.
    if (at < 0) {
      return false;
    }
  }
  if (at + format::kNameOffset > end) {
    return false;
  }
  const std::int32_t nameLength = word(at + format::kNameLengthFieldOffset);
  const std::int64_t valuesAt = at + format::kNameOffset + nameLength;
  if (nameLength < 0 || valuesAt + format::kObjectValueBlockSize > end) {
    return false;
  }
  // Nothing is written to entry or values until all bounds have passed, so a false return leaves
  // both as they were.
  entry.size = word(at);
  entry.nameLength = nameLength;
  entry.name.assign(reinterpret_cast<const char*>(m_window.data() + at + format::kNameOffset),
                    static_cast<std::size_t>(nameLength));
  // Back from a window position to a file offset: a window at 2000 with the values at 60 gives
  // 2060.
  entry.valueOffset = static_cast<std::int32_t>(m_windowStart + valuesAt);
  for (std::size_t i = 0; i < values.size(); ++i) {
    values[i] =
        std::bit_cast<float>(word(valuesAt + static_cast<std::int64_t>(i) * format::kValueSize));
  }
  return true;
}

}  // namespace zelmora
