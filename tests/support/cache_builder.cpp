/*
 * Turns descriptions of parts and objects into the bytes of a cache file and works out where each
 * record lies in them. Writing goes from bytes() through appendPart and appendObject down to
 * bitsBytes, while the offset queries add up partSize and objectSize. The two paths have to agree:
 * a change to what is written needs the same change in the sizes. Size and name-length overrides
 * reach the stored fields only and never move a record.
 */
#include "tests/support/cache_builder.h"

#include <bit>
#include <fstream>
#include <stdexcept>

#include "model/format.h"

namespace zelmora::test {
namespace {

// Counts what appendObject writes and ignores the overrides: an object named "object 0" without a
// tail takes 4 + 4 + 8 + 56 = 72 bytes.
std::int32_t objectSize(const ObjectSpec& object) {
  return static_cast<std::int32_t>(format::kNameOffset + object.name.size() +
                                   format::kObjectValueBlockSize + object.tail.size());
}

// kFirstObjectOffset is added after the name, so it has to cover the values and the two gap bytes
// that appendPart writes before the first object.
std::int32_t partSize(const PartSpec& part) {
  auto size = static_cast<std::int32_t>(format::kNameOffset + part.name.size() +
                                        format::kFirstObjectOffset);
  for (const ObjectSpec& object : part.objects) {
    size += objectSize(object);
  }
  return size;
}

template <std::size_t kCount>
void appendValues(std::string& out, const std::array<float, kCount>& values) {
  for (const float value : values) {
    out += floatBytes(value);
  }
}

void appendObject(std::string& out, const ObjectSpec& object) {
  // An override replaces this field alone. The name, values and tail are still written in full, so
  // the record can contradict itself while objectOffset keeps pointing at its real start.
  out += int32Bytes(object.size.value_or(objectSize(object)));
  out += int32Bytes(object.nameLength.value_or(static_cast<std::int32_t>(object.name.size())));
  out += object.name;
  appendValues(out, object.values);
  out += object.tail;
}

void appendPart(std::string& out, const PartSpec& part) {
  out += int32Bytes(part.size.value_or(partSize(part)));
  out += int32Bytes(part.nameLength.value_or(static_cast<std::int32_t>(part.name.size())));
  out += part.name;
  appendValues(out, part.values);
  out.append(part.gap.data(), part.gap.size());
  for (const ObjectSpec& object : part.objects) {
    appendObject(out, object);
  }
}

ObjectSpec generatedObject(int k, int j) {
  ObjectSpec object{.name = "object " + std::to_string(j)};
  for (std::size_t i = 0; i < object.values.size(); ++i) {
    // Slot 4 of object 2 in part 3 is 3002.25. Values stay distinct while a part has at most 1000
    // objects and the sum is below 2^20, up to where a float holds sixteenths exactly.
    object.values[i] = static_cast<float>(k * 1000 + j) + static_cast<float>(i) / 16.0f;
  }
  return object;
}

PartSpec generatedPart(int k, int objects) {
  PartSpec part{.name = "part " + std::to_string(k)};
  for (std::size_t i = 0; i < part.values.size(); ++i) {
    part.values[i] = static_cast<float>(k) + static_cast<float>(i) / 32.0f;
  }
  for (int j = 0; j < objects; ++j) {
    part.objects.push_back(generatedObject(k, j));
  }
  return part;
}

}  // namespace

std::string int32Bytes(std::int32_t value) {
  return bitsBytes(static_cast<std::uint32_t>(value));
}

std::string floatBytes(float value) {
  return bitsBytes(std::bit_cast<std::uint32_t>(value));
}

std::string bitsBytes(std::uint32_t bits) {
  // Low byte first, whatever the host's byte order: 1.0f has the bits 0x3f800000 and becomes 00 00
  // 80 3f.
  return {static_cast<char>(bits & 0xff), static_cast<char>(bits >> 8 & 0xff),
          static_cast<char>(bits >> 16 & 0xff), static_cast<char>(bits >> 24 & 0xff)};
}

CacheBuilder::CacheBuilder() : m_header("ZELMORA-TEST") {}

// The length is not checked. partOffset starts from the header's actual size, so the offsets
// follow a shorter or longer one.
CacheBuilder& CacheBuilder::header(std::string twelveBytes) {
  m_header = std::move(twelveBytes);
  return *this;
}

CacheBuilder& CacheBuilder::part(PartSpec described) {
  m_parts.push_back(std::move(described));
  return *this;
}

CacheBuilder& CacheBuilder::parts(int count, int objectsEach) {
  // Numbering goes on from the parts already there, so a generated name matches its index: after
  // one part(), parts(2, n) adds "part 1" and "part 2".
  const int first = static_cast<int>(m_parts.size());
  for (int k = first; k < first + count; ++k) {
    m_parts.push_back(generatedPart(k, objectsEach));
  }
  return *this;
}

CacheBuilder& CacheBuilder::trailing(std::string bytes) {
  m_trailing = std::move(bytes);
  return *this;
}

std::string CacheBuilder::bytes() const {
  std::string out = m_header;
  for (const PartSpec& part : m_parts) {
    appendPart(out, part);
  }
  out += m_trailing;
  return out;
}

std::string CacheBuilder::bytesCutAt(std::size_t length) const {
  return bytes().substr(0, length);
}

// k may equal the number of parts, which gives the end of the last one, where trailing bytes
// begin. Beyond that, at() throws.
std::int32_t CacheBuilder::partOffset(int k) const {
  auto offset = static_cast<std::int32_t>(m_header.size());
  for (int i = 0; i < k; ++i) {
    offset += partSize(m_parts.at(static_cast<std::size_t>(i)));
  }
  return offset;
}

std::int32_t CacheBuilder::partValueOffset(int k) const {
  return partOffset(k) + format::kNameOffset +
         static_cast<std::int32_t>(m_parts.at(static_cast<std::size_t>(k)).name.size());
}

// j may be one past the last object; cursorAfter needs this for a match on a part's last object.
std::int32_t CacheBuilder::objectOffset(int k, int j) const {
  const PartSpec& part = m_parts.at(static_cast<std::size_t>(k));
  std::int32_t offset = partValueOffset(k) + format::kFirstObjectOffset;
  for (int i = 0; i < j; ++i) {
    offset += objectSize(part.objects.at(static_cast<std::size_t>(i)));
  }
  return offset;
}

std::int32_t CacheBuilder::objectValueOffset(int k, int j) const {
  const ObjectSpec& object =
      m_parts.at(static_cast<std::size_t>(k)).objects.at(static_cast<std::size_t>(j));
  return objectOffset(k, j) + format::kNameOffset + static_cast<std::int32_t>(object.name.size());
}

std::int32_t CacheBuilder::partRecordSize(int k) const {
  return partSize(m_parts.at(static_cast<std::size_t>(k)));
}

std::int32_t CacheBuilder::objectRecordSize(int k, int j) const {
  return objectSize(
      m_parts.at(static_cast<std::size_t>(k)).objects.at(static_cast<std::size_t>(j)));
}

// Without edit, the file equals the bytes() of a default CacheBuilder after parts(parts,
// objectsPerPart), so such a builder can supply its offsets.
void writeUniformCache(const std::string& path, int parts, int objectsPerPart,
                       const std::function<void(int k, PartSpec& part)>& edit) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    throw std::runtime_error("cannot write " + path);
  }
  out << "ZELMORA-TEST";
  for (int k = 0; k < parts; ++k) {
    PartSpec part = generatedPart(k, objectsPerPart);
    if (edit) {
      edit(k, part);
    }
    std::string record;
    // Runs after edit, so the stored sizes include any change to names, tails or the object list.
    appendPart(record, part);
    out.write(record.data(), static_cast<std::streamsize>(record.size()));
  }
  // A failed write leaves the stream in a failed state, so this one check also catches errors from
  // the loop.
  if (!out.flush()) {
    throw std::runtime_error("cannot write " + path);
  }
}

}  // namespace zelmora::test
