/*
 * Turns a part or object number that is out of range into a UsageError whose text gives the range
 * that would do.
 */
#include "cli/index_check.h"

#include <string>

#include "cli/usage_error.h"

namespace zelmora::cli {

void checkPart(const PartTable& table, std::int64_t k) {
  const std::int32_t count = table.partCount();
  // Tested apart from the range, whose message would otherwise offer numbers from 0 to -1.
  if (count == 0) {
    throw UsageError("в файле нет частей, часть " + std::to_string(k) + " не существует");
  }
  if (k < 0 || k >= count) {
    throw UsageError("часть " + std::to_string(k) + " не существует: номер части от 0 до " +
                     std::to_string(count - 1));
  }
}

void checkObject(const ObjectList& objects, std::int64_t k, std::int64_t j) {
  // The count is made signed and 64-bit so that a negative j compares as negative and a huge one
  // is not cut short.
  const auto count = static_cast<std::int64_t>(objects.size());
  if (count == 0) {
    throw UsageError("в части " + std::to_string(k) + " нет объектов, объект " + std::to_string(j) +
                     " не существует");
  }
  if (j < 0 || j >= count) {
    throw UsageError("объект " + std::to_string(j) + " не существует: номер объекта части " +
                     std::to_string(k) + " от 0 до " + std::to_string(count - 1));
  }
}

}  // namespace zelmora::cli
