/*
 * Opens the cache once, in the constructor, and answers from the part table and object counts kept
 * from that open; contents alone goes back to the file, by the same path, on each call.
 */
#include "cli/commands/map_reading.h"

#include <numeric>

#include "actions/open_file.h"
#include "cli/index_check.h"
#include "model/display_name.h"

namespace zelmora::cli {

MapReading::MapReading(std::string path, FileSystem& files)
    : m_path(std::move(path)), m_files(files) {
  OpenedFile opened = openFile(m_path, m_files);
  m_table = std::move(opened.table);
  m_counts = std::move(opened.counts);
}

std::int32_t MapReading::partCount() const noexcept {
  return m_table.partCount();
}

std::int64_t MapReading::countedObjects() const noexcept {
  // The 64-bit zero makes the whole sum 64-bit; a plain 0 would add in int.
  return std::accumulate(m_counts.begin(), m_counts.end(), std::int64_t{0});
}

std::int32_t MapReading::searchedObjects(std::int32_t k) const {
  // A k outside the counts throws std::out_of_range.
  return m_counts.at(static_cast<std::size_t>(k));
}

void MapReading::checkPart(std::int64_t k) const {
  cli::checkPart(m_table, k);
}

std::string MapReading::partName(std::int32_t k) const {
  return displayName(m_table.entry(k).name);
}

PartContents MapReading::contents(std::int32_t k) const {
  return readPartContents(m_path, m_table, k, m_files);
}

}  // namespace zelmora::cli
