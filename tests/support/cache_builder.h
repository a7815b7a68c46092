// Lays out cache.bin files for tests: parts, objects, names and value blocks, with knobs to
// store wrong sizes or name lengths and to cut the file anywhere.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/value_blocks.h"

namespace zelmora::test {

struct ObjectSpec {
  std::string name;
  ObjectValues values{};
  std::string tail;                        // bytes after the 56 value bytes
  std::optional<std::int32_t> size;        // stored instead of the record's real size
  std::optional<std::int32_t> nameLength;  // stored instead of name.size()
};

struct PartSpec {
  std::string name;
  PartValues values{};
  std::vector<ObjectSpec> objects;
  std::array<char, 2> gap{};  // the two bytes after the values
  std::optional<std::int32_t> size;
  std::optional<std::int32_t> nameLength;
};

class CacheBuilder {
 public:
  CacheBuilder();

  CacheBuilder& header(std::string twelveBytes);
  CacheBuilder& part(PartSpec described);
  // count parts named "part <k>", each with objectsEach objects named "object <j>" whose
  // values are distinct per part and object.
  CacheBuilder& parts(int count, int objectsEach);
  // Bytes appended after the last part record.
  CacheBuilder& trailing(std::string bytes);

  [[nodiscard]] std::string bytes() const;
  // bytes() cut to its first length bytes.
  [[nodiscard]] std::string bytesCutAt(std::size_t length) const;

  // Where things lie in bytes(), for the layout as built (overrides do not move records).
  [[nodiscard]] std::int32_t partOffset(int k) const;
  [[nodiscard]] std::int32_t partValueOffset(int k) const;
  [[nodiscard]] std::int32_t objectOffset(int k, int j) const;
  [[nodiscard]] std::int32_t objectValueOffset(int k, int j) const;
  [[nodiscard]] std::int32_t partRecordSize(int k) const;
  [[nodiscard]] std::int32_t objectRecordSize(int k, int j) const;

  [[nodiscard]] const std::vector<PartSpec>& specs() const { return m_parts; }

 private:
  std::string m_header;
  std::vector<PartSpec> m_parts;
  std::string m_trailing;
};

[[nodiscard]] std::string int32Bytes(std::int32_t value);
[[nodiscard]] std::string floatBytes(float value);
[[nodiscard]] std::string bitsBytes(std::uint32_t bits);

// Writes a well-formed file of parts × objectsPerPart straight to path, without holding a
// model of it in memory: for the largest files that open. edit, when given, changes each
// generated part before it is written.
void writeUniformCache(const std::string& path, int parts, int objectsPerPart,
                       const std::function<void(int k, PartSpec& part)>& edit = {});

}  // namespace zelmora::test
