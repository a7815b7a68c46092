// export's engine: the value blocks of every object or every part of a file as one table, CSV
// in either style or JSON, written as it is read, part by part, so memory stays that of a few
// parts whatever the size of the file.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "batch/export/table_format.h"
#include "batch/name_pattern.h"
#include "model/cache_error.h"
#include "model/file_system.h"

namespace zelmora {

enum class ExportFormat { Csv, Json };

struct TableExport {
  ValueBlockKind table = ValueBlockKind::Object;
  ExportFormat format = ExportFormat::Csv;
  CsvStyle style = kPointStyle;  // of a CSV table
  // The one part whose rows (its objects', or its own) the table holds; every part's without.
  std::optional<std::int32_t> part;
  // Only the rows whose name (an object's, or a part's in the parts table) matches; every
  // row's without.
  std::optional<NamePattern> name;
};

// Told of each part whose rows are left out of the table, in part order, on the thread that
// called exportTable.
class ExportListener {
 public:
  virtual ~ExportListener() = default;
  // Part k did not read (in the parts table: not even its values); the rows of the others
  // follow. A JSON table lists it in its "errors" too.
  virtual void failedPart(std::int32_t k, const CacheError& error) = 0;
};

// Opens path through files and writes its table to out, then flushes out. Throws CacheError
// when the file does not open and InputError when it has no part what.part, before anything is
// written; a write to out that fails throws
// as out throws. files is read on a few threads at once for a CSV table of objects.
void exportTable(const std::string& path, FileSystem& files, const TableExport& what,
                 std::ostream& out, ExportListener& listener);

}  // namespace zelmora
