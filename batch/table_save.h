// A table of objects, and the values of parts, saved back into their file: the slots whose bits
// differ from what they were read with, all or nothing through saveBatch, on apply's checks. A row
// that changed in the file since it was read, and in the table too, is a conflict; one changed in
// the file alone is left as the file holds it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "actions/open_file.h"
#include "batch/apply/apply_batch.h"
#include "batch/object_table.h"
#include "model/file_system.h"
#include "model/value_blocks.h"

namespace zelmora {

// A part's values as a front end holds them: the bits they were read with, and those it wants.
struct HeldPartValues {
  std::int32_t k = 0;
  PartValues read{};
  PartValues wanted{};
};

// values: the table's rows, format::kObjectValueCount per row, in the order readObjectTable
// gave them with origin (an empty origin and values save parts alone). parts: part values held
// beside the table, each part at most once. Re-reads every part with a changed row and checks
// that its objects' records are still those the table was read from and each changed row's
// values still those it was read with (RecordChanged if not); each part whose wanted values
// differ from those it read is read again and checked the same way; then every slot that
// changes must be one a save writes (writableSlotOffset). listener hears each change, part by
// part, a part's own values before its objects', in offset order within a part. Unless a dry
// run, writes the undo list and saves through saveBatch, then takes the saved rows as the
// table's new origin and each saved part's wanted values as those it read. Returns how many
// slots change. Throws BatchRejected with a line per slot that cannot be written ("P/J:
// separator (слот 10) — ..."), RecordChanged, and CacheError, BatchRefused or FileError as
// saveBatch throws them; any throw before the save discards the undo list.
std::int64_t saveObjectTable(const std::string& path, const OpenedFile& opened, FileSystem& files,
                             TableOrigin& origin, std::span<const float> values,
                             std::span<HeldPartValues> parts, const ApplyOptions& options,
                             ChangeListener* listener);

}  // namespace zelmora
