// The JSON writer export and apply stream large documents through: RapidJSON's Writer on an
// Output, with the value object every value is written as.
#pragma once

#include <rapidjson/writer.h>

#include <cstdint>
#include <string_view>

#include "cli/export_output.h"
#include "model/cache_error.h"

namespace zelmora::cli {

// RapidJSON's output stream concept over the Output's buffer.
class OutputStream {
 public:
  using Ch = char;
  explicit OutputStream(Output& output) : m_output(output) {}
  void Put(char c) { m_output.buffer() += c; }
  void Flush() { m_output.flushIfFull(); }

 private:
  Output& m_output;
};

class JsonWriter {
 public:
  explicit JsonWriter(Output& output) : m_stream(output), m_writer(m_stream) {}
  [[nodiscard]] rapidjson::Writer<OutputStream>& operator*() { return m_writer; }
  [[nodiscard]] rapidjson::Writer<OutputStream>* operator->() { return &m_writer; }

  void key(std::string_view name);
  void string(std::string_view text);
  // {"bits": 8 lower-case hex digits, "text": the value box's text, "value": the shortest
  // round-trip number, or null for NaN and the infinities}.
  void value(float value);
  // {"kind": KIND, "message": TEXT}.
  void error(const CacheError& error);

 private:
  OutputStream m_stream;
  rapidjson::Writer<OutputStream> m_writer;
};

}  // namespace zelmora::cli
