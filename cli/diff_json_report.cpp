#include "cli/diff_json_report.h"

#include <rapidjson/writer.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "cli/json_values.h"
#include "cli/slot_difference.h"
#include "cli/utf8_repair.h"
#include "text/slot_names.h"
#include "text/value_text.h"

namespace zelmora::cli {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

[[noreturn]] void spoolFailure(const char* what) {
  throw CacheError(CacheErrorKind::IoError,
                   std::string("не удалось ") + what + " временный файл: " + std::strerror(errno));
}

// A RapidJSON output stream into an ostream, handed over a chunk at a time.
class OstreamSink {
 public:
  using Ch = char;
  explicit OstreamSink(std::ostream& out) : m_out(out) { m_buffer.reserve(kChunk); }

  void Put(char c) {
    m_buffer.push_back(c);
    if (m_buffer.size() >= kChunk) {
      Flush();
    }
  }
  void Flush() {
    m_out.write(m_buffer.data(), static_cast<std::streamsize>(m_buffer.size()));
    m_buffer.clear();
  }
  void append(std::string_view bytes) {
    Flush();
    m_out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

 private:
  std::ostream& m_out;
  std::string m_buffer;
};

// A RapidJSON output stream held back until the document gets to it: in memory up to a chunk,
// then in an anonymous temporary file that disappears when it is closed.
class Spool {
 public:
  using Ch = char;
  Spool() = default;
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;
  ~Spool() {
    if (m_file != nullptr) {
      std::fclose(m_file);
    }
  }

  void Put(char c) {
    m_buffer.push_back(c);
    if (m_buffer.size() >= kChunk) {
      spill();
    }
  }
  // The writer flushes when its array ends; the bytes stay until copyTo.
  void Flush() {}

  void copyTo(OstreamSink& sink) {
    if (m_file == nullptr) {
      sink.append(m_buffer);
      return;
    }
    spill();
    std::rewind(m_file);
    std::string chunk(kChunk, '\0');
    for (std::size_t got; (got = std::fread(chunk.data(), 1, chunk.size(), m_file)) > 0;) {
      sink.append(std::string_view(chunk).substr(0, got));
    }
    if (std::ferror(m_file) != 0) {
      spoolFailure("прочитать");
    }
  }

 private:
  void spill() {
    if (m_file == nullptr && (m_file = std::tmpfile()) == nullptr) {
      spoolFailure("создать");
    }
    if (std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_file) != m_buffer.size()) {
      spoolFailure("записать");
    }
    m_buffer.clear();
  }

  std::string m_buffer;
  std::FILE* m_file = nullptr;
};

template <typename Writer>
void text(Writer& writer, std::string_view utf8) {
  const std::string repaired = repairUtf8(utf8);
  writer.String(repaired.data(), static_cast<rapidjson::SizeType>(repaired.size()));
}

template <typename Writer>
void recordMembers(Writer& writer, const RecordRef& record) {
  writer.Key("address");
  text(writer, record.address());
  writer.Key("name");
  text(writer, record.name);
}

template <typename Writer>
void record(Writer& writer, const RecordRef& ref) {
  writer.StartObject();
  recordMembers(writer, ref);
  writer.EndObject();
}

template <typename Writer>
void pair(Writer& writer, const RecordPair& records) {
  writer.Key("old");
  record(writer, records.oldRecord);
  writer.Key("new");
  record(writer, records.newRecord);
}

// {"bits", "text", "value"}: value is the shortest decimal that reads back to the same float,
// null for NaN and the infinities.
template <typename Writer>
void value(Writer& writer, float v) {
  writer.StartObject();
  writer.Key("bits");
  text(writer, bitsText(v));
  writer.Key("text");
  text(writer, formatValue(v));
  writer.Key("value");
  if (std::isfinite(v)) {
    std::string number = formatValue(v);
    for (char& c : number) {
      c = c == ',' ? '.' : c;
    }
    writer.RawValue(number.data(), number.size(), rapidjson::kNumberType);
  } else {
    writer.Null();
  }
  writer.EndObject();
}

template <typename Writer>
void counts(Writer& writer, const char* key, const RecordCounts& c, bool withFailed) {
  writer.Key(key);
  writer.StartObject();
  writer.Key("changed");
  writer.Int64(c.changed);
  writer.Key("added");
  writer.Int64(c.added);
  writer.Key("removed");
  writer.Int64(c.removed);
  writer.Key("renamed");
  writer.Int64(c.renamed);
  if (withFailed) {
    writer.Key("failed");
    writer.Int64(c.failed);
  }
  writer.EndObject();
}

// A list that follows "changed": its own array in its own spool.
struct SpooledList {
  SpooledList() : writer(spool) { writer.StartArray(); }
  Spool spool;
  rapidjson::Writer<Spool> writer;
};

}  // namespace

struct DiffJsonReport::Streams {
  explicit Streams(std::ostream& out) : sink(out), writer(sink) {}
  OstreamSink sink;
  rapidjson::Writer<OstreamSink> writer;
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
  auto& writer = m_streams->writer;
  writer.StartObject();
  writer.Key("old");
  text(writer, m_oldPath);
  writer.Key("new");
  text(writer, m_newPath);
  writer.Key("changed");
  writer.StartArray();
}

void DiffJsonReport::partPair(const RecordPair&) {}

void DiffJsonReport::changed(const RecordPair& records, const SlotChange& change) {
  auto& writer = m_streams->writer;
  writer.StartObject();
  pair(writer, records);
  writer.Key("slot");
  writer.Int(change.slot);
  writer.Key("meaning");
  text(writer,
       records.oldRecord.isPart() ? partSlotName(change.slot) : objectSlotName(change.slot));
  writer.Key("oldValue");
  value(writer, change.oldValue);
  writer.Key("newValue");
  value(writer, change.newValue);
  writer.Key("difference");
  if (const auto difference = numericDifference(change.oldValue, change.newValue)) {
    writer.Double(*difference);
  } else {
    writer.Null();
  }
  writer.EndObject();
}

void DiffJsonReport::renamed(const RecordPair& records) {
  auto& writer = m_streams->renamed.writer;
  writer.StartObject();
  pair(writer, records);
  writer.EndObject();
}

void DiffJsonReport::added(const RecordRef& ref) {
  record(m_streams->added.writer, ref);
}

void DiffJsonReport::removed(const RecordRef& ref) {
  record(m_streams->removed.writer, ref);
}

void DiffJsonReport::failed(DiffSide side, const RecordRef& part, const CacheError& error) {
  auto& writer = m_streams->failed.writer;
  writer.StartObject();
  writer.Key("file");
  writer.String(side == DiffSide::Old ? "old" : "new");
  recordMembers(writer, part);
  writer.Key("error");
  writer.StartObject();
  writer.Key("kind");
  text(writer, kindName(error.kind()));
  writer.Key("message");
  text(writer, error.what());
  writer.EndObject();
  writer.EndObject();
}

void DiffJsonReport::finish(const DiffSummary& summary) {
  Streams& streams = *m_streams;
  auto& writer = streams.writer;
  writer.EndArray();
  const std::pair<const char*, SpooledList*> lists[] = {{"renamed", &streams.renamed},
                                                        {"added", &streams.added},
                                                        {"removed", &streams.removed},
                                                        {"failed", &streams.failed}};
  for (const auto& [key, list] : lists) {
    list->writer.EndArray();
    writer.Key(key);
    // An empty raw value makes the writer put the separator and count the member; the spooled
    // array's bytes follow straight into the same stream.
    writer.RawValue("", 0, rapidjson::kArrayType);
    list->spool.copyTo(streams.sink);
  }
  writer.Key("summary");
  writer.StartObject();
  counts(writer, "parts", summary.parts, true);
  counts(writer, "objects", summary.objects, false);
  writer.EndObject();
  writer.EndObject();
  streams.sink.Put('\n');
  streams.sink.Flush();
}

}  // namespace zelmora::cli
