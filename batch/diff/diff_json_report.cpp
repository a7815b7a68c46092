/*
 * Turns diff events into a single JSON object while they arrive. begin opens the object and its
 * "changed" array, and slot changes go straight into that array. Events of the other kinds can
 * come in between, so each goes to a spooled array of its own. finish closes "changed", splices
 * the spooled arrays in behind it and ends with the summary, so begin has to come first and finish
 * last.
 */
#include "batch/diff/diff_json_report.h"

#include <string_view>

#include "batch/diff/slot_difference.h"
#include "batch/edit_format.h"
#include "batch/json_values.h"
#include "batch/json_writer.h"
#include "batch/spool.h"
#include "text/slot_names.h"

namespace zelmora {
namespace {

// A list that follows "changed": its own array, spooled until the document reaches it.
struct SpooledList {
  SpooledList() : stream(&spool), json(stream) {
    // The spool's failure, or that of out once released, reaches the report's caller.
    stream.exceptions(std::ios::badbit);
    // The array is opened at once, so an event only appends an element; finish hands it over still
    // open.
    json.beginArray();
  }
  // The order of these members matters: stream writes into spool and json into stream, so each is
  // built after the one it uses and destroyed before it.
  Spool spool;
  std::ostream stream;
  JsonWriter json;
};

// Adds members to an object the caller has opened, which lets failed put "file" before them and
// "error" after.
void recordMembers(JsonWriter& json, const RecordRef& record) {
  json.key(edit_format::kAddress).string(addressText(record.address));
  json.key(edit_format::kName).string(record.name);
}

void writeRecord(JsonWriter& json, const RecordRef& record) {
  json.beginObject();
  recordMembers(json, record);
  json.endObject();
}

void writePair(JsonWriter& json, const RecordPair& records) {
  json.key(edit_format::kOld);
  writeRecord(json, records.oldRecord);
  json.key(edit_format::kNew);
  writeRecord(json, records.newRecord);
}

// Only the part counts are written with "failed", as objects are not read on their own and their
// failed count stays 0.
void writeCounts(JsonWriter& json, std::string_view key, const RecordCounts& counts,
                 bool withFailed) {
  json.key(key).beginObject();
  json.key(edit_format::kChanged).number(counts.changed);
  json.key(edit_format::kAdded).number(counts.added);
  json.key(edit_format::kRemoved).number(counts.removed);
  json.key(edit_format::kRenamed).number(counts.renamed);
  json.key(edit_format::kMoved).number(counts.moved);
  if (withFailed) {
    json.key(edit_format::kFailed).number(counts.failed);
  }
  json.endObject();
}

}  // namespace

struct DiffJsonReport::Streams {
  explicit Streams(std::ostream& out) : json(out) {}
  JsonWriter json;
  SpooledList renamed;
  SpooledList moved;
  SpooledList added;
  SpooledList removed;
  SpooledList failed;
};

DiffJsonReport::DiffJsonReport(std::ostream& out, std::string oldPath, std::string newPath)
    : m_streams(std::make_unique<Streams>(out)),
      m_oldPath(std::move(oldPath)),
      m_newPath(std::move(newPath)) {}

DiffJsonReport::~DiffJsonReport() = default;

void DiffJsonReport::begin() {
  m_streams->json.beginObject()
      .key("old")
      .string(m_oldPath)
      .key("new")
      .string(m_newPath)
      .key(edit_format::kChanged)
      .beginArray();
}

// Nothing to write: every entry carries the full addresses of its records, so the entries need no
// grouping by part.
void DiffJsonReport::partPair(const RecordPair&) {}

void DiffJsonReport::changed(const RecordPair& records, const SlotChange& change) {
  JsonWriter& json = m_streams->json;
  json.beginObject();
  writePair(json, records);
  json.key(edit_format::kSlot).number(change.slot);
  // Both records of a pair are parts or both are objects, so the old address alone settles which
  // slot names apply.
  json.key("meaning").string(slotName(blockKind(records.oldRecord.address), change.slot));
  json.key(edit_format::kOldValue);
  writeValue(json, change.oldValue);
  json.key(edit_format::kNewValue);
  writeValue(json, change.newValue);
  json.key("difference");
  if (const auto difference = numericDifference(change.oldValue, change.newValue)) {
    json.doubleValue(*difference);
  } else {
    // The key is already written, so a value must follow even when the change has no numeric
    // difference.
    json.null();
  }
  json.endObject();
}

void DiffJsonReport::renamed(const RecordPair& records) {
  JsonWriter& json = m_streams->renamed.json;
  json.beginObject();
  writePair(json, records);
  json.endObject();
}

void DiffJsonReport::moved(const RecordPair& records) {
  JsonWriter& json = m_streams->moved.json;
  json.beginObject();
  writePair(json, records);
  json.endObject();
}

void DiffJsonReport::added(const RecordRef& record) {
  writeRecord(m_streams->added.json, record);
}

void DiffJsonReport::removed(const RecordRef& record) {
  writeRecord(m_streams->removed.json, record);
}

void DiffJsonReport::failed(DiffSide side, const RecordRef& part, const CacheError& error) {
  JsonWriter& json = m_streams->failed.json;
  json.beginObject().key("file").string(side == DiffSide::Old ? "old" : "new");
  recordMembers(json, part);
  json.key("error");
  writeError(json, kindName(error.kind()), error.what());
  json.endObject();
}

void DiffJsonReport::finish(const DiffSummary& summary) {
  Streams& streams = *m_streams;
  JsonWriter& json = streams.json;
  // Closes the "changed" array that begin left open; only then can the document object take
  // another key.
  json.endArray();
  const std::pair<std::string_view, SpooledList*> lists[] = {
      {edit_format::kRenamed, &streams.renamed},
      {edit_format::kMoved, &streams.moved},
      {edit_format::kAdded, &streams.added},
      {edit_format::kRemoved, &streams.removed},
      {edit_format::kFailed, &streams.failed}};
  // The order of this table is the order of the lists in the document.
  for (const auto& [key, list] : lists) {
    json.key(key).splicedArray(list->json, list->spool);
  }
  json.key("summary").beginObject();
  writeCounts(json, "parts", summary.parts, true);
  writeCounts(json, "objects", summary.objects, false);
  // The first endObject closes the summary, the second the document object from begin.
  json.endObject().endObject().finish();
}

}  // namespace zelmora
