#include "cli/diff_json_report.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <streambuf>
#include <string_view>

#include "cli/json_stream.h"
#include "cli/json_values.h"
#include "cli/slot_difference.h"
#include "text/slot_names.h"

namespace zelmora::cli {
namespace {

constexpr std::size_t kCopyChunk = 64 * 1024;

// The bytes of a list the document gets to only at its end: in an anonymous temporary file,
// made at the first write, that disappears when it is closed. release(out) copies them to out
// and passes every later write straight on, so a list that fits the writer's buffer never
// touches the disk. Throws CacheError (io-error) when the file cannot be made, written or read.
class Spool : public std::streambuf {
 public:
  Spool() = default;
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;
  ~Spool() override {
    if (m_file != nullptr) {
      std::fclose(m_file);
    }
  }

  void release(std::ostream& out) {
    if (m_file != nullptr) {
      std::rewind(m_file);
      std::string chunk(kCopyChunk, '\0');
      for (std::size_t got; (got = std::fread(chunk.data(), 1, chunk.size(), m_file)) > 0;) {
        out.write(chunk.data(), static_cast<std::streamsize>(got));
      }
      if (std::ferror(m_file) != 0) {
        fail("прочитать");
      }
    }
    m_out = &out;
  }

 protected:
  std::streamsize xsputn(const char* bytes, std::streamsize count) override {
    if (m_out != nullptr) {
      m_out->write(bytes, count);
      return count;
    }
    if (m_file == nullptr && (m_file = std::tmpfile()) == nullptr) {
      fail("создать");
    }
    const auto size = static_cast<std::size_t>(count);
    if (std::fwrite(bytes, 1, size, m_file) != size) {
      fail("записать");
    }
    return count;
  }

  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      const char byte = traits_type::to_char_type(c);
      xsputn(&byte, 1);
    }
    return traits_type::not_eof(c);
  }

 private:
  [[noreturn]] static void fail(const char* what) {
    throw CacheError(CacheErrorKind::IoError, std::string("не удалось ") + what +
                                                  " временный файл: " + std::strerror(errno));
  }

  std::FILE* m_file = nullptr;
  std::ostream* m_out = nullptr;
};

// A list that follows "changed": its own array, spooled until the document reaches it.
struct SpooledList {
  SpooledList() : stream(&spool), json(stream) {
    // The spool's failure, or that of out once released, reaches the report's caller.
    stream.exceptions(std::ios::badbit);
    json.beginArray();
  }
  Spool spool;
  std::ostream stream;
  JsonWriter json;
};

void recordMembers(JsonWriter& json, const RecordRef& record) {
  json.key("address").string(addressText(record.address));
  json.key("name").string(record.name);
}

void writeRecord(JsonWriter& json, const RecordRef& record) {
  json.beginObject();
  recordMembers(json, record);
  json.endObject();
}

void writePair(JsonWriter& json, const RecordPair& records) {
  json.key("old");
  writeRecord(json, records.oldRecord);
  json.key("new");
  writeRecord(json, records.newRecord);
}

void writeValue(JsonWriter& json, std::string_view key, float value) {
  json.key(key).beginObject();
  writeValueFields(json, value);
  json.endObject();
}

void writeCounts(JsonWriter& json, std::string_view key, const RecordCounts& counts,
                 bool withFailed) {
  json.key(key).beginObject();
  json.key("changed").number(counts.changed);
  json.key("added").number(counts.added);
  json.key("removed").number(counts.removed);
  json.key("renamed").number(counts.renamed);
  if (withFailed) {
    json.key("failed").number(counts.failed);
  }
  json.endObject();
}

}  // namespace

struct DiffJsonReport::Streams {
  explicit Streams(std::ostream& to) : out(to), json(to) {}
  std::ostream& out;
  JsonWriter json;
  SpooledList renamed;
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
      .key("changed")
      .beginArray();
}

void DiffJsonReport::partPair(const RecordPair&) {}

void DiffJsonReport::changed(const RecordPair& records, const SlotChange& change) {
  JsonWriter& json = m_streams->json;
  json.beginObject();
  writePair(json, records);
  json.key("slot").number(change.slot);
  json.key("meaning").string(records.oldRecord.isPart() ? partSlotName(change.slot)
                                                        : objectSlotName(change.slot));
  writeValue(json, "oldValue", change.oldValue);
  writeValue(json, "newValue", change.newValue);
  json.key("difference");
  if (const auto difference = numericDifference(change.oldValue, change.newValue)) {
    json.doubleValue(*difference);
  } else {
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
  json.endArray();
  const std::pair<std::string_view, SpooledList*> lists[] = {{"renamed", &streams.renamed},
                                                             {"added", &streams.added},
                                                             {"removed", &streams.removed},
                                                             {"failed", &streams.failed}};
  for (const auto& [key, list] : lists) {
    // An empty raw value makes the writer put the separator and count the member; the spooled
    // array's bytes follow it on out, the last of them as its writer ends the array.
    json.key(key).raw("", rapidjson::kArrayType);
    json.flush();
    list->spool.release(streams.out);
    list->json.endArray();
  }
  json.key("summary").beginObject();
  writeCounts(json, "parts", summary.parts, true);
  writeCounts(json, "objects", summary.objects, false);
  json.endObject().endObject().finish();
}

}  // namespace zelmora::cli
