/*
 * Selects a match's part and object through the actions' selections. selectPart stores the part's
 * object list and selectObject indexes it, so a part must be selected before its objects.
 */
#include "tests/properties/model_search_host.h"

#include <utility>

#include "actions/selection.h"

namespace zelmora::test {

ModelSearchHost::ModelSearchHost(std::string path, const PartTable& table, FileSystem& fileSystem)
    : m_path(std::move(path)), m_table(table), m_fileSystem(fileSystem) {}

bool ModelSearchHost::selectPart(std::int32_t k) {
  if (k < 0 || k >= m_table.partCount()) {
    return false;
  }
  selectedPart = k;
  selectedObject = -1;
  // Emptied before the call that may throw, so that after a failure selectObject refuses every row
  // instead of reading the previous part's objects.
  m_objects.clear();
  m_objects = zelmora::selectPart(m_path, m_table, k, m_fileSystem).objects;
  return true;
}

bool ModelSearchHost::selectObject(std::int32_t j) {
  if (j < 0 || static_cast<std::size_t>(j) >= m_objects.size()) {
    return false;
  }
  selectedObject = j;
  static_cast<void>(
      zelmora::selectObject(m_path, m_objects[static_cast<std::size_t>(j)], m_fileSystem));
  return true;
}

}  // namespace zelmora::test
