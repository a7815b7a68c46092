#include "batch/json_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "batch/bits_text.h"
#include "batch/edit_format.h"
#include "batch/utf8_check.h"
#include "text/value_text.h"

namespace zelmora {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct Sequence {
  std::size_t length = 0;
  bool valid = false;
};

// The UTF-8 sequence at the start of bytes (not empty): a valid one, or else the longest start
// of one that could still have been valid, at least one byte, which stands for one U+FFFD.
Sequence sequenceAt(std::string_view bytes) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80u) {
    return {1, true};
  }
  std::size_t length = 0;
  unsigned char low = 0x80u;
  unsigned char high = 0xBFu;
  if (lead >= 0xC2u && lead <= 0xDFu) {
    length = 2;
  } else if (lead >= 0xE0u && lead <= 0xEFu) {
    length = 3;
    low = lead == 0xE0u ? 0xA0u : 0x80u;   // no overlong form
    high = lead == 0xEDu ? 0x9Fu : 0xBFu;  // no surrogate
  } else if (lead >= 0xF0u && lead <= 0xF4u) {
    length = 4;
    low = lead == 0xF0u ? 0x90u : 0x80u;
    high = lead == 0xF4u ? 0x8Fu : 0xBFu;  // nothing beyond U+10FFFF
  } else {
    return {1, false};
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= bytes.size() || byte(i) < (i == 1 ? low : 0x80u) ||
        byte(i) > (i == 1 ? high : 0xBFu)) {
      return {i, false};
    }
  }
  return {length, true};
}

// The texts of the three members of a value.
struct ValueTexts {
  std::string bits;
  std::string text;
  std::string number;  // "null" for NaN and the infinities
};

ValueTexts valueTexts(float value) {
  if (!std::isfinite(value)) {
    return {bitsText(value), formatValue(value), "null"};
  }
  // formatValue is this text with the decimal comma; one conversion serves both.
  std::string number = shortestDecimal(value);
  std::string text = number;
  std::ranges::replace(text, '.', ',');
  if (value == 0 && std::signbit(value)) {
    // "-0" reads as the integer 0 in parsers that keep integers apart, and loses its sign.
    number = "-0.0";
  }
  return {bitsText(value), std::move(text), std::move(number)};
}

// The value object, with the slot member first when there is one. Hex digits and value texts
// need no escaping, so it is written as it stands, built on the stack: a large document has
// millions of them.
// A slot's column name is one of the export's short words, so the object stays within the array.
void writeValueObject(JsonWriter& json, std::optional<int> slot, std::string_view column,
                      float value) {
  const ValueTexts texts = valueTexts(value);
  std::array<char, 128> object{};
  std::size_t used = 0;
  const auto put = [&](std::string_view part) {
    std::copy_n(part.data(), part.size(), object.data() + used);
    used += part.size();
  };
  const auto putKey = [&](std::string_view key) {
    put("\"");
    put(key);
    put("\":");
  };
  put("{");
  if (slot) {
    putKey(edit_format::kSlot);
    used = static_cast<std::size_t>(
        std::to_chars(object.data() + used, object.data() + object.size(), *slot).ptr -
        object.data());
    put(",");
    putKey("column");
    put("\"");
    put(column);
    put("\",");
  }
  putKey(edit_format::kBits);
  put("\"");
  put(texts.bits);
  put("\",");
  putKey(edit_format::kText);
  put("\"");
  put(texts.text);
  put("\",");
  putKey(edit_format::kValue);
  put(texts.number);
  put("}");
  json.raw(std::string_view(object.data(), used), rapidjson::kObjectType);
}

}  // namespace

std::string validUtf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const Sequence sequence = sequenceAt(bytes.substr(i));
    text += sequence.valid ? bytes.substr(i, sequence.length) : kReplacement;
    i += sequence.length;
  }
  return text;
}

void JsonWriter::Buffer::append(std::string_view bytes) {
  while (!bytes.empty()) {
    if (m_used == m_bytes.size()) {
      Flush();
    }
    const std::size_t part = std::min(bytes.size(), m_bytes.size() - m_used);
    std::copy_n(bytes.data(), part, m_bytes.data() + m_used);
    m_used += part;
    bytes.remove_prefix(part);
  }
}

void JsonWriter::Buffer::Flush() {
  m_out.write(m_bytes.data(), static_cast<std::streamsize>(m_used));
  m_used = 0;
}

JsonWriter::JsonWriter(std::ostream& out) : m_buffer(out), m_writer(m_buffer) {}

JsonWriter& JsonWriter::beginObject() {
  m_writer.StartObject();
  return *this;
}

JsonWriter& JsonWriter::endObject() {
  m_writer.EndObject();
  return *this;
}

JsonWriter& JsonWriter::beginArray() {
  m_writer.StartArray();
  return *this;
}

JsonWriter& JsonWriter::endArray() {
  m_writer.EndArray();
  return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
  m_writer.Key(name.data(), static_cast<rapidjson::SizeType>(name.size()));
  return *this;
}

JsonWriter& JsonWriter::string(std::string_view bytes) {
  if (!firstNonUtf8(bytes)) {
    m_writer.String(bytes.data(), static_cast<rapidjson::SizeType>(bytes.size()));
  } else {
    const std::string text = validUtf8(bytes);
    m_writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
  }
  return *this;
}

JsonWriter& JsonWriter::number(std::int64_t value) {
  m_writer.Int64(value);
  return *this;
}

JsonWriter& JsonWriter::boolean(bool value) {
  m_writer.Bool(value);
  return *this;
}

JsonWriter& JsonWriter::null() {
  m_writer.Null();
  return *this;
}

JsonWriter& JsonWriter::doubleValue(double value) {
  if (!std::isfinite(value)) {
    return null();
  }
  m_writer.Double(value);
  return *this;
}

JsonWriter& JsonWriter::raw(std::string_view json, rapidjson::Type type) {
  // The writer places the separator and counts the value; the bytes go in one copy.
  m_writer.RawValue(json.data(), 0, type);
  m_buffer.append(json);
  return *this;
}

JsonWriter& JsonWriter::splicedArray(JsonWriter& list, Spool& spool) {
  // An empty raw value makes the writer put the separator and count the value; the spooled
  // bytes follow it, then what list still buffers, the last of them as it ends the array.
  raw("", rapidjson::kArrayType);
  flush();
  spool.release(m_buffer.stream());
  list.endArray();
  list.flush();
  return *this;
}

void JsonWriter::flush() {
  m_buffer.Flush();
}

void JsonWriter::finish() {
  m_buffer.Put('\n');
  m_buffer.Flush();
  m_writer.Reset(m_buffer);
}

void writeValueFields(JsonWriter& json, float value) {
  const ValueTexts texts = valueTexts(value);
  json.key(edit_format::kBits).string(texts.bits);
  json.key(edit_format::kText).string(texts.text);
  json.key(edit_format::kValue)
      .raw(texts.number, std::isfinite(value) ? rapidjson::kNumberType : rapidjson::kNullType);
}

void writeValue(JsonWriter& json, float value) {
  writeValueObject(json, std::nullopt, {}, value);
}

void writeSlotValue(JsonWriter& json, int slot, std::string_view column, float value) {
  writeValueObject(json, slot, column, value);
}

}  // namespace zelmora
