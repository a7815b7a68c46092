#include "batch/apply/part_records.h"

#include <array>
#include <bit>
#include <cstddef>

#include "actions/selection.h"
#include "model/format.h"
#include "model/little_endian.h"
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
  std::unique_ptr<IndexedPart> made = read(k);
  const IndexedPart* expected = nullptr;
  // Two threads that read the same part at once keep the first one's.
  if (!slot.compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel)) {
    return *expected;
  }
  const std::lock_guard lock(m_mutex);
  m_owned.push_back(std::move(made));
  return *m_owned.back();
}

std::unique_ptr<IndexedPart> PartRecords::read(std::int32_t k) const {
  auto part = std::make_unique<IndexedPart>();
  try {
    SelectedPart selected = selectPart(m_path, m_table, k, m_files);
    part->values = selected.values;
    part->objectOffsets.reserve(selected.objects.size());
    for (const ObjectEntry& object : selected.objects) {
      part->objectOffsets.push_back(object.recordOffset());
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
  const std::int32_t recordOffset = part.objectOffsets[j];
  const bool near =
      m_lastOffset >= 0 && recordOffset >= m_lastOffset && recordOffset - m_lastOffset < kNear;
  m_lastOffset = recordOffset;
  if (!near && readShort(recordOffset, entry, values)) {
    return;
  }
  if (!m_file) {
    m_file.emplace(CacheFile::openRead(m_path, m_files));
  }
  entry.size = m_file->readInt32(recordOffset);
  readRecordName(*m_file, recordOffset, entry);
  values = readObjectValues(*m_file, entry.valueOffset);
}

bool ObjectRecords::readShort(std::int32_t recordOffset, ObjectEntry& entry, ObjectValues& values) {
  if (!m_platformFile) {
    m_platformFile = m_files.open(m_path, OpenMode::Read);
    m_length = m_platformFile->length();
  }
  if (recordOffset < 0 || recordOffset + kShortRecord > m_length) {
    return false;
  }
  std::array<std::byte, kShortRecord> bytes;
  if (m_platformFile->readAt(recordOffset, bytes) != bytes.size()) {
    return false;
  }
  const auto word = [&](std::int32_t at) {
    return decodeLittleEndian32(bytes.data() + static_cast<std::size_t>(at));
  };
  const auto nameLength = static_cast<std::int32_t>(word(format::kNameLengthFieldOffset));
  if (nameLength < 0 ||
      nameLength > kShortRecord - format::kNameOffset - format::kObjectValueBlockSize) {
    return false;
  }
  entry.size = static_cast<std::int32_t>(word(0));
  entry.nameLength = nameLength;
  entry.name.assign(reinterpret_cast<const char*>(bytes.data()) + format::kNameOffset,
                    static_cast<std::size_t>(nameLength));
  entry.valueOffset = recordOffset + format::kNameOffset + nameLength;
  for (std::size_t i = 0; i < values.size(); ++i) {
    values[i] = std::bit_cast<float>(
        word(format::kNameOffset + nameLength + static_cast<std::int32_t>(i) * format::kValueSize));
  }
  return true;
}

}  // namespace zelmora
