/*
 * Performs the file reads that selecting a part or an object calls for, and keeps the outcome in
 * fields. Selecting a part refills the object list that bounds selectObject, so a part must be
 * selected first. A read error still counts as a selection.
 */
#include "tests/robust/model_search_host.h"

#include <utility>

#include "model/cache_file.h"
#include "model/value_blocks.h"

namespace zelmora::testing {

ModelSearchHost::ModelSearchHost(std::string path, const PartTable& table, SearchBoxTexts texts,
                                 FileSystem& fileSystem)
    : m_path(std::move(path)),
      m_table(table),
      m_texts(std::move(texts)),
      m_fileSystem(fileSystem) {}

bool ModelSearchHost::selectPart(std::int32_t k) {
  if (k < 0 || k >= m_table.partCount()) {
    return false;
  }
  selectedPart = k;
  selectedObject = -1;
  // Emptied before reading, so after a failure selectObject finds no row.
  m_objects.clear();
  try {
    CacheFile file = CacheFile::openRead(m_path, m_fileSystem);
    static_cast<void>(readPartValues(file, m_table.entry(k).valueOffset));
    m_objects = listObjects(file, m_table, k);
  } catch (const CacheError& error) {
    // Later successful selections leave this set.
    selectionError = error;
  }
  return true;
}

bool ModelSearchHost::selectObject(std::int32_t j) {
  if (j < 0 || static_cast<std::size_t>(j) >= m_objects.size()) {
    return false;
  }
  selectedObject = j;
  try {
    CacheFile file = CacheFile::openRead(m_path, m_fileSystem);
    static_cast<void>(readObjectValues(file, m_objects[static_cast<std::size_t>(j)].valueOffset));
  } catch (const CacheError& error) {
    selectionError = error;
  }
  return true;
}

}  // namespace zelmora::testing
