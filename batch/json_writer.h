// JSON written as it is produced, for documents of any size: RapidJSON's Writer on a buffer
// that goes to an ostream. Every text is made valid UTF-8 on the way (U+FFFD for each invalid
// sequence), so the output is JSON whatever bytes a path or a name holds; nothing here throws
// but the stream's own failure.
//
//   JsonWriter json(out);
//   json.beginObject().key("part").number(3).key("value");
//   writeValueFields(json, 0.25f);   // inside an object: "bits", "text", "value"
//   json.endObject().finish();       // the line break, then everything goes to out
#pragma once

#include <rapidjson/writer.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "batch/spool.h"

namespace zelmora {

// The bytes with every invalid UTF-8 sequence (a stray byte, an overlong form, a surrogate, a
// cut sequence) replaced by U+FFFD, one per maximal invalid part; valid text stays as it is.
[[nodiscard]] std::string validUtf8(std::string_view bytes);

class JsonWriter {
 public:
  explicit JsonWriter(std::ostream& out);
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  JsonWriter& beginObject();
  JsonWriter& endObject();
  JsonWriter& beginArray();
  JsonWriter& endArray();
  JsonWriter& key(std::string_view name);
  JsonWriter& string(std::string_view bytes);
  JsonWriter& number(std::int64_t value);
  JsonWriter& boolean(bool value);
  JsonWriter& null();
  // The double as a JSON number that reads back to the same double, or null for NaN and the
  // infinities.
  JsonWriter& doubleValue(double value);
  // json, which the caller has made one valid JSON value of that type, as the next value; for
  // the many small values of a large document. Not for a key.
  JsonWriter& raw(std::string_view json, rapidjson::Type type);
  // The array that list has written into spool since its beginArray, as the next value: for a
  // list whose place in the document comes after its values are known. The spool goes on to
  // this writer's stream, list's own later writes with it, and list ends the array there.
  JsonWriter& splicedArray(JsonWriter& list, Spool& spool);

  // Passes what is buffered on to the stream; the stream's exceptions reach the caller.
  void flush();
  // Ends the document with a line break and flushes. What is not flushed when the writer goes
  // is lost: a document cut by an exception is never half written by a destructor.
  void finish();

 private:
  // The output stream RapidJSON's Writer writes to, 64 KiB at a time.
  class Buffer {
   public:
    using Ch = char;
    explicit Buffer(std::ostream& out) : m_out(out) {}
    void Put(char c) {
      if (m_used == m_bytes.size()) {
        Flush();
      }
      m_bytes[m_used++] = c;
    }
    void Flush();
    void append(std::string_view bytes);
    [[nodiscard]] std::ostream& stream() const noexcept { return m_out; }

   private:
    std::ostream& m_out;
    std::array<char, 1 << 16> m_bytes{};
    std::size_t m_used = 0;
  };

  Buffer m_buffer;
  rapidjson::Writer<Buffer> m_writer;
};

// The members "bits" (8 hex digits), "text" (as the value boxes show it) and "value" of one
// float, written into the object that is open. The value is a JSON number that reads back to
// the same float32 (its shortest decimal text, "-0.0" for negative zero), or null for NaN and
// the infinities.
void writeValueFields(JsonWriter& json, float value);

// {"bits", "text", "value"} as the next value, the members as writeValueFields writes them.
void writeValue(JsonWriter& json, float value);

// {"slot": slot, "column": column, "bits", "text", "value"} as the next value, the last three
// as writeValueFields writes them; column is a slot's name (text/slot_names.h), a short word.
void writeSlotValue(JsonWriter& json, int slot, std::string_view column, float value);

}  // namespace zelmora
