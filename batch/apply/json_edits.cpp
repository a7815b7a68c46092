// The JSON forms of EDITS, read with a SAX parser: each element of the list that holds the
// edits is built on its own and handed over, so a document of millions of rows is read in the
// memory of one.
#include <rapidjson/istreamwrapper.h>
#include <rapidjson/reader.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "batch/address.h"
#include "batch/apply/edit_readers.h"
#include "batch/input_error.h"
#include "model/format.h"
#include "text/slot_names.h"

namespace zelmora {
namespace {

using Element = nlohmann::json;

// The lists of a document that hold edits, and the lists of a diff document apply leaves.
enum class ListKind { Edits, ExportRows, DiffChanges, NotApplied, Other };

// A number is kept as its text in a binary value, which no JSON text can produce, so that a
// float is read from the digits as written and not from a double.
std::optional<std::string_view> numberText(const Element& value) {
  if (value.is_binary()) {
    const auto& bytes = value.get_binary();
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  return std::nullopt;
}

// "slot": a number of decimal digits only.
std::optional<int> slotField(const Element& object) {
  const auto found = object.find("slot");
  if (found == object.end()) {
    return std::nullopt;
  }
  const std::optional<std::string_view> text = numberText(*found);
  if (!text) {
    return std::nullopt;
  }
  try {
    const std::int32_t slot = parseIndex(*text, "slot");
    return slot > format::kPartValueCount ? std::nullopt : std::optional<int>(slot);
  } catch (const InputError&) {
    return std::nullopt;
  }
}

std::optional<std::string_view> stringField(const Element& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) {
    return std::nullopt;
  }
  return std::string_view(found->get_ref<const std::string&>());
}

class ElementReader {
 public:
  explicit ElementReader(EditSink& sink) : m_sink(sink) {}

  void element(ListKind kind, std::int64_t number, const Element& element) {
    switch (kind) {
      case ListKind::Edits:
        listEdit(number, element);
        break;
      case ListKind::ExportRows:
        exportRow(number, element);
        break;
      case ListKind::DiffChanges:
        diffChange(number, element);
        break;
      case ListKind::NotApplied:
      case ListKind::Other:
        break;
    }
  }

 private:
  void problem(std::int64_t number, const std::string& message) {
    m_sink.problem("элемент", number, message);
  }

  // {"address", "slot", "text" | "bits", "name"?}
  void listEdit(std::int64_t number, const Element& element) {
    if (!element.is_object()) {
      problem(number, "ожидается объект {\"address\", \"slot\", \"text\" или \"bits\"}");
      return;
    }
    RowEdit row{.whereWord = "элемент", .whereNumber = number};
    if (!addressAndName(number, element, row)) {
      return;
    }
    const std::optional<int> slot = slotField(element);
    if (!slot) {
      problem(number, "нет номера слота \"slot\" (только десятичные цифры)");
      return;
    }
    CellEdit cell{
        .slot = *slot, .text = stringField(element, "text"), .bits = stringField(element, "bits")};
    if (!cell.text && !cell.bits) {
      problem(number, "нет нового значения: \"text\" или \"bits\"");
      return;
    }
    row.cells.push_back(std::move(cell));
    m_sink.row(row, nullptr);
  }

  // {"address", "name", COLUMN: {"bits", "text", "value"}, ...}
  void exportRow(std::int64_t number, const Element& element) {
    if (!element.is_object()) {
      problem(number, "ожидается строка таблицы export");
      return;
    }
    RowEdit row{.whereWord = "элемент", .whereNumber = number};
    if (!addressAndName(number, element, row)) {
      return;
    }
    const bool object = row.address.find('/') != std::string::npos;
    for (const auto& [key, value] : element.items()) {
      if (key == "address" || key == "name") {
        continue;
      }
      const int slot = slotOfColumn(key, object);
      if (slot < 0 || !value.is_object()) {
        problem(number,
                "«" + key + "» не является столбцом значения " + (object ? "объекта" : "части"));
        return;
      }
      row.cells.push_back(valueCell(slot, value));
    }
    m_sink.row(row, nullptr);
  }

  // {"old": {"address", "name"}, "slot", "newValue": {"bits", ...}, ...}
  void diffChange(std::int64_t number, const Element& element) {
    const auto old = element.is_object() ? element.find("old") : element.end();
    if (old == element.end() || !old->is_object()) {
      problem(number, "нет записи \"old\" с адресом и именем");
      return;
    }
    RowEdit row{
        .whereWord = "элемент", .whereNumber = number, .nameSpelling = NameSpelling::Displayed};
    if (!addressAndName(number, *old, row)) {
      return;
    }
    const std::optional<int> slot = slotField(element);
    const auto newValue = element.find("newValue");
    if (!slot || newValue == element.end() || !newValue->is_object() ||
        !stringField(*newValue, "bits")) {
      problem(number, "нет \"slot\" или \"newValue\" с \"bits\"");
      return;
    }
    row.cells.push_back({.slot = *slot, .bits = stringField(*newValue, "bits")});
    m_sink.row(row, nullptr);
  }

  bool addressAndName(std::int64_t number, const Element& element, RowEdit& row) {
    const std::optional<std::string_view> address = stringField(element, "address");
    if (!address) {
      problem(number, "нет адреса \"address\" (строка «P» или «P/J»)");
      return false;
    }
    row.address = *address;
    row.name = stringField(element, "name");
    return true;
  }

  static int slotOfColumn(const std::string& key, bool object) {
    const int count = object ? format::kObjectValueCount : format::kPartValueCount;
    for (int slot = 0; slot < count; ++slot) {
      if (key == (object ? objectSlotName(slot) : partSlotName(slot))) {
        return slot;
      }
    }
    return -1;
  }

  static CellEdit valueCell(int slot, const Element& value) {
    CellEdit cell{
        .slot = slot, .text = stringField(value, "text"), .bits = stringField(value, "bits")};
    const auto number = value.find("value");
    if (number != value.end()) {
      cell.number = numberText(*number);
    }
    return cell;
  }

  EditSink& m_sink;
};

// Builds each element of the lists that matter and hands it to the reader; the rest of the
// document is only walked. A RapidJSON reader's handler, with every number as its text.
class EditsSax {
 public:
  explicit EditsSax(ElementReader& reader, EditSink& sink) : m_reader(reader), m_sink(sink) {}

  bool Null() { return scalar(nullptr); }
  bool Bool(bool value) { return scalar(value); }
  bool Int(int) { return false; }
  bool Uint(unsigned) { return false; }
  bool Int64(std::int64_t) { return false; }
  bool Uint64(std::uint64_t) { return false; }
  bool Double(double) { return false; }
  bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
    return scalar(Element::binary(std::vector<std::uint8_t>(text, text + length)));
  }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    return scalar(std::string(text, length));
  }

  bool StartObject() { return open(Element::object()); }
  bool StartArray() {
    if (m_depth == 0) {
      m_topList = ListKind::Edits;
    }
    if (m_depth == 1 && m_stack.empty()) {
      m_count = 0;
    }
    return open(Element::array());
  }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    const std::string name(text, length);
    if (m_depth == 1 && m_stack.empty()) {
      m_topKey = name;
    }
    if (!m_stack.empty()) {
      m_key = name;
    }
    return true;
  }
  bool EndObject(rapidjson::SizeType) { return close(); }
  bool EndArray(rapidjson::SizeType) {
    if (m_depth == 2 && m_stack.empty() && listAt() == ListKind::NotApplied && m_count > 0) {
      m_sink.notApplied(m_topKey, m_count);
    }
    return close();
  }

 private:
  // The kind of list the elements at depth 1 (a top-level list) or 2 (a list under a key of
  // the top-level object) belong to.
  ListKind listAt() const {
    if (m_depth == 1) {
      return m_topList;
    }
    if (m_depth == 2) {
      if (m_topKey == "rows") {
        return ListKind::ExportRows;
      }
      if (m_topKey == "changed") {
        return ListKind::DiffChanges;
      }
      if (m_topKey == "added" || m_topKey == "removed" || m_topKey == "renamed" ||
          m_topKey == "failed") {
        return ListKind::NotApplied;
      }
    }
    return ListKind::Other;
  }

  bool beginsElement() {
    if (!m_stack.empty() || (m_depth != 1 && m_depth != 2)) {
      return false;
    }
    m_listKind = listAt();
    if (m_listKind == ListKind::Other) {
      return false;
    }
    ++m_count;
    return m_listKind != ListKind::NotApplied;
  }

  bool scalar(Element value) {
    if (beginsElement()) {
      m_reader.element(m_listKind, m_count, value);
    } else if (!m_stack.empty()) {
      insert(std::move(value));
    }
    return true;
  }

  bool open(Element value) {
    if (beginsElement()) {
      m_root = std::move(value);
      m_stack.push_back(&m_root);
    } else if (!m_stack.empty()) {
      m_stack.push_back(insert(std::move(value)));
    }
    ++m_depth;
    return true;
  }

  bool close() {
    --m_depth;
    if (!m_stack.empty()) {
      m_stack.pop_back();
      if (m_stack.empty()) {
        m_reader.element(m_listKind, m_count, m_root);
      }
    }
    return true;
  }

  Element* insert(Element value) {
    Element& top = *m_stack.back();
    if (top.is_array()) {
      top.push_back(std::move(value));
      return &top.back();
    }
    Element& slot = top[m_key];
    slot = std::move(value);
    return &slot;
  }

  ElementReader& m_reader;
  EditSink& m_sink;
  int m_depth = 0;
  ListKind m_topList = ListKind::Other;
  std::string m_topKey;
  std::string m_key;
  ListKind m_listKind = ListKind::Other;
  std::int64_t m_count = 0;
  Element m_root;
  std::vector<Element*> m_stack;
};

}  // namespace

void readJsonEdits(std::istream& in, EditSink& sink) {
  ElementReader reader(sink);
  EditsSax sax(reader, sink);
  rapidjson::IStreamWrapper stream(in);
  rapidjson::Reader parser;
  const rapidjson::ParseResult result =
      parser.Parse<rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseValidateEncodingFlag>(
          stream, sax);
  if (!result) {
    throw InputError("правки — не документ JSON: ошибка разбора у байта " +
                     std::to_string(result.Offset()));
  }
}

}  // namespace zelmora
