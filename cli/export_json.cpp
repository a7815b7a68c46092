/*
 * Puts keys, strings and the nested value and error objects through RapidJSON's Writer, each key
 * written right before its value as the Writer demands.
 */
#include "cli/export_json.h"

#include <cmath>
#include <string>

#include "cli/json_values.h"
#include "text/value_text.h"

namespace zelmora::cli {

void JsonWriter::key(std::string_view name) {
  m_writer.Key(name.data(), static_cast<rapidjson::SizeType>(name.size()));
}

void JsonWriter::string(std::string_view text) {
  m_writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

void JsonWriter::value(float value) {
  m_writer.StartObject();
  key("bits");
  string(bitsText(value));
  key("text");
  string(formatValue(value));
  key("value");
  // JSON has no NaN or infinity, hence the null. Finite numbers go in as raw text because the
  // Writer's own doubles would show 0.1f as 0.10000000149011612.
  if (std::isfinite(value)) {
    const std::string number = shortestDecimal(value);
    m_writer.RawValue(number.data(), number.size(), rapidjson::kNumberType);
  } else {
    m_writer.Null();
  }
  m_writer.EndObject();
}

void JsonWriter::error(const CacheError& error) {
  m_writer.StartObject();
  key("kind");
  string(kindName(error.kind()));
  key("message");
  string(error.what());
  m_writer.EndObject();
}

}  // namespace zelmora::cli
