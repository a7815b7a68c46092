// The names of the fields that export and diff write and apply reads back, once for every
// writer and reader: the CSV header's columns and the JSON documents' keys. A value column is
// named after its slot (text/slot_names.h). docs/batch.md describes the same.
#pragma once

#include <string_view>

namespace zelmora::edit_format {

// The leading columns of an export's table, in this order; an objects table has all three.
inline constexpr std::string_view kPartColumn = "part";
inline constexpr std::string_view kObjectColumn = "object";
inline constexpr std::string_view kNameColumn = "name";
// The last column of an export's table and the last key of its JSON rows: the record's digest
// as it was read (batch/row_digest.h). Its name tells a spreadsheet's user to leave it alone;
// ASCII, as the other columns, so that no save's encoding changes it.
inline constexpr std::string_view kDigestColumn = "digest_do_not_edit";

// A record as every document names it: {"address": "P" | "P/J", "name": ...}.
inline constexpr std::string_view kAddress = "address";
inline constexpr std::string_view kName = "name";

// A value: {"bits": 8 hex digits, "text": as the value boxes show it, "value": a JSON number}.
inline constexpr std::string_view kBits = "bits";
inline constexpr std::string_view kText = "text";
inline constexpr std::string_view kValue = "value";

// An edit of a JSON list: {"address", "slot", "text" | "bits", "name"?}.
inline constexpr std::string_view kSlot = "slot";

// An export's JSON: {"table", "columns", "rows": [{address, name, COLUMN: value}], "errors"}.
inline constexpr std::string_view kTable = "table";
inline constexpr std::string_view kColumns = "columns";
inline constexpr std::string_view kRows = "rows";
inline constexpr std::string_view kErrors = "errors";

// diff's JSON: the lists of records, and a changed slot's {"old", "new", "slot", "oldValue",
// "newValue"}; apply writes newValue's bits where old names the record.
inline constexpr std::string_view kChanged = "changed";
inline constexpr std::string_view kAdded = "added";
inline constexpr std::string_view kRemoved = "removed";
inline constexpr std::string_view kRenamed = "renamed";
inline constexpr std::string_view kMoved = "moved";
inline constexpr std::string_view kFailed = "failed";
inline constexpr std::string_view kOld = "old";
inline constexpr std::string_view kNew = "new";
inline constexpr std::string_view kOldValue = "oldValue";
inline constexpr std::string_view kNewValue = "newValue";

}  // namespace zelmora::edit_format
