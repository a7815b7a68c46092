// The JSON forms of EDITS, read in blocks as the CSV is (batch/apply/edit_blocks.h). The document's
// own brackets, keys and commas are read in input order, and the elements of its lists cut apart by
// their quotes and brackets alone (batch/apply/json_scan.h); each block of whole elements is then
// parsed by RapidJSON's SAX reader, in place, into rows checked ahead on a reading thread, and
// the rows are taken in input order. Memory is that of a few blocks whatever the document holds.
#include <rapidjson/reader.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/address.h"
#include "batch/apply/edit_blocks.h"
#include "batch/apply/edit_readers.h"
#include "batch/apply/json_scan.h"
#include "batch/edit_format.h"
#include "batch/input_error.h"
#include "batch/quoted_text.h"
#include "batch/utf8_check.h"
#include "model/format.h"
#include "text/slot_names.h"

namespace zelmora {
namespace {

// The deepest brackets of any form: the export's rows and the diff's changes hold the document,
// its list, an element and a value of the element.
constexpr int kDeepestNesting = 4;
// An element may hold a text as long as a record, and what surrounds it.
constexpr ValueLimits kLimits{.longestString = kLongestRecord, .longestValue = 2 * kLongestRecord};
// A JSON row is about six times as long as a CSV one: a block holds about as many.
constexpr std::size_t kJsonBlockBytes = 4 * kBlockBytes;
// And what is read past them with a block, for the element that ends it: the rest is carried
// over to the next block.
constexpr std::size_t kPastBlockBytes = 1 << 14;
// A JSON row costs its reading thread several times what a CSV one does: all the cores read and
// check rows, and the one thread that takes them in order still keeps up. The blocks are larger,
// so fewer are ahead.
constexpr ReadingThreads kReadingThreads{.most = 16, .aheadEach = 2};
// Each number as its text, each text decoded in place; whether the text is UTF-8 is checked
// apart, faster (firstNonUtf8).
constexpr unsigned kParseFlags =
    rapidjson::kParseInsituFlag | rapidjson::kParseNumbersAsStringsFlag;

// The lists of a document that hold edits, and the lists of a diff document apply leaves.
enum class ListKind : std::uint8_t { Edits, ExportRows, DiffChanges, NotApplied, Other };

ListKind listOfKey(std::string_view key) {
  if (key == edit_format::kRows) {
    return ListKind::ExportRows;
  }
  if (key == edit_format::kChanged) {
    return ListKind::DiffChanges;
  }
  if (key == edit_format::kAdded || key == edit_format::kRemoved || key == edit_format::kRenamed ||
      key == edit_format::kMoved || key == edit_format::kFailed) {
    return ListKind::NotApplied;
  }
  return ListKind::Other;
}

bool holdsRows(ListKind list) {
  return list == ListKind::Edits || list == ListKind::ExportRows || list == ListKind::DiffChanges;
}

// Why the reading of the document stops, told after what came before it.
struct Failure {
  enum class Kind : std::uint8_t { Syntax, Deep, LongString, LongValue };
  Kind kind = Kind::Syntax;
  ListKind list = ListKind::Other;  // of the element it is in
  std::int64_t element = 0;         // that element, among the last elements of its list read
  std::int64_t offset = 0;          // in the input
};

// The message of a failure in the element `number` of its list, when it is in one.
std::string failureText(const Failure& failure, std::int64_t number) {
  const std::string place =
      holdsRows(failure.list) ? "элемент " + std::to_string(number) + " правок: " : "правки: ";
  const std::string at = std::to_string(failure.offset);
  switch (failure.kind) {
    case Failure::Kind::Syntax:
      break;
    case Failure::Kind::Deep:
      return place + "у байта " + at + " скобки вложены глубже, чем в любой форме правок (больше " +
             std::to_string(kDeepestNesting) + " уровней)";
    case Failure::Kind::LongString:
      return place + "текст в кавычках у байта " + at + " длиннее " +
             std::to_string(kLimits.longestString) + " байт";
    case Failure::Kind::LongValue:
      return place + "значение у байта " + at + " длиннее " + std::to_string(kLimits.longestValue) +
             " байт";
  }
  return "правки — не документ JSON: ошибка разбора у байта " + at;
}

// What a block holds, in input order.
struct Item {
  enum class Kind : std::uint8_t {
    Elements,  // bytes [begin, end): elements of a list, one after another
    Value,     // bytes [begin, end): a value of the document's object, only parsed
    LeftList,  // the end of a list of a diff document that apply leaves; its name in names
  };
  // How the elements end at `end`: by the list's own end (its "]", or the end of the input), by
  // the comma that ends the last of them just before, or cut off inside one that is too long.
  enum class Ends : std::uint8_t { List, Comma, Cut };
  Kind kind = Kind::Elements;
  ListKind list = ListKind::Other;
  bool firstOfList = false;
  Ends ends = Ends::List;
  int levels = 0;  // how deep the brackets of an element or the value may go
  std::size_t begin = 0;
  std::size_t end = 0;
};

struct CutBlock {
  std::vector<char> bytes;
  std::int64_t offset = 0;  // where bytes start in the input
  std::vector<Item> items;
  std::vector<std::string> names;  // of the lists left
  // For elements cut off: why, should their own reading not tell it.
  std::optional<Failure> cutOff;
  std::optional<Failure> failure;  // what ends the reading, after the items
};

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A key of the document's object, decoded as the parser reads a text in quotes.
struct KeyText {
  bool String(const char* given, rapidjson::SizeType length, bool) {
    text.assign(given, length);
    return true;
  }
  bool Null() { return false; }
  bool Bool(bool) { return false; }
  bool Int(int) { return false; }
  bool Uint(unsigned) { return false; }
  bool Int64(std::int64_t) { return false; }
  bool Uint64(std::uint64_t) { return false; }
  bool Double(double) { return false; }
  bool RawNumber(const char*, rapidjson::SizeType, bool) { return false; }
  bool StartObject() { return false; }
  bool Key(const char*, rapidjson::SizeType, bool) { return false; }
  bool EndObject(rapidjson::SizeType) { return false; }
  bool StartArray() { return false; }
  bool EndArray(rapidjson::SizeType) { return false; }

  std::string text;
};

// Reads the document's own brackets, keys and commas in input order and cuts it into blocks:
// the elements of a list are followed only far enough to find where the list ends, or where the
// first of them to end past kJsonBlockBytes does; the threads that parse the blocks find the
// others. Called on one thread at a time.
class JsonCutter {
 public:
  explicit JsonCutter(std::istream& in) : m_input(in) {}

  // The bytes of a block done with; on any thread.
  void recycle(std::vector<char> bytes) { m_input.recycle(std::move(bytes)); }
  // Whether the input ends within its first block.
  bool endsInFirstBlock() {
    m_input.fillTo(kJsonBlockBytes + kPastBlockBytes);
    return m_input.exhausted() && m_input.bytes().size() <= kJsonBlockBytes;
  }

  // The next block, about kJsonBlockBytes long; nullopt once the document is read or a block
  // told a failure.
  std::optional<CutBlock> next() {
    if (m_stopped) {
      return std::nullopt;
    }
    m_input.fillTo(kJsonBlockBytes + kPastBlockBytes);
    CutBlock block;
    std::size_t at = 0;
    while (at < kJsonBlockBytes) {
      const Step step = advance(at, block);
      if (step == Step::Stopped || step == Step::Cut) {
        break;
      }
      if (step == Step::NeedMore) {
        if (at > 0) {
          break;
        }
        m_input.fill(std::max(kJsonBlockBytes, m_input.bytes().size()));
      }
    }
    block.offset = m_input.offset();
    block.bytes = m_input.cut(at);
    return block;
  }

 private:
  // What the document holds next, past blanks.
  enum class Expect {
    Document,      // "[" or "{"
    FirstElement,  // elements, or "]"
    Element,       // elements, after a comma
    ListEnd,       // "]"
    FirstKey,      // a key, or "}"
    Key,
    Colon,
    Value,        // a list, or another value
    AfterMember,  // "," or "}"
    End,          // the end of the input
  };
  // Cut: the block ends here, after a comma of a list.
  enum class Step { Advanced, NeedMore, Cut, Stopped };

  // Reads one token, value or run of elements at `at`, past blanks, and moves `at` past it.
  Step advance(std::size_t& at, CutBlock& block) {
    const std::string_view bytes = m_input.bytes();
    while (at < bytes.size() && isBlank(bytes[at])) {
      ++at;
    }
    if (at == bytes.size()) {
      if (!m_input.exhausted()) {
        return Step::NeedMore;
      }
      if (m_expect == Expect::End) {
        m_stopped = true;
        return Step::Stopped;
      }
      return syntaxError(block, at);
    }
    const char c = bytes[at];
    switch (m_expect) {
      case Expect::Document:
        if (c == '[') {
          beginList(ListKind::Edits, true);
        } else if (c == '{') {
          m_expect = Expect::FirstKey;
        } else {
          return syntaxError(block, at);
        }
        ++at;
        return Step::Advanced;
      case Expect::FirstElement:
        if (c == ']') {
          endList(block);
          ++at;
          return Step::Advanced;
        }
        return elements(at, block);
      case Expect::Element:
        return elements(at, block);
      case Expect::ListEnd:
        if (c != ']') {
          return syntaxError(block, at);
        }
        endList(block);
        ++at;
        return Step::Advanced;
      case Expect::FirstKey:
        if (c == '}') {
          m_expect = Expect::End;
          ++at;
          return Step::Advanced;
        }
        return key(at, block);
      case Expect::Key:
        return key(at, block);
      case Expect::Colon:
        if (c != ':') {
          return syntaxError(block, at);
        }
        m_expect = Expect::Value;
        ++at;
        return Step::Advanced;
      case Expect::Value:
        if (c == '[') {
          beginList(listOfKey(m_key), false);
          ++at;
          return Step::Advanced;
        }
        return value(at, block);
      case Expect::AfterMember:
        if (c == ',') {
          m_expect = Expect::Key;
        } else if (c == '}') {
          m_expect = Expect::End;
        } else {
          return syntaxError(block, at);
        }
        ++at;
        return Step::Advanced;
      case Expect::End:
        break;
    }
    return syntaxError(block, at);
  }

  void beginList(ListKind list, bool document) {
    m_list = list;
    m_listIsDocument = document;
    m_listHasElements = false;
    m_expect = Expect::FirstElement;
  }

  void endList(CutBlock& block) {
    if (m_list == ListKind::NotApplied && m_listHasElements) {
      block.items.push_back({.kind = Item::Kind::LeftList, .begin = block.names.size()});
      block.names.push_back(m_key);
    }
    m_expect = m_listIsDocument ? Expect::End : Expect::AfterMember;
  }

  // The elements from `at` on, up to the list's end or up to the comma after which the block
  // ends; more of the input is read as long as neither is there.
  Step elements(std::size_t& at, CutBlock& block) {
    Item item{.list = m_list,
              .firstOfList = m_expect == Expect::FirstElement,
              .levels = kDeepestNesting - (m_listIsDocument ? 1 : 2),
              .begin = at};
    m_listHasElements = true;
    JsonScan scan(at, kLimits.longestString);
    // Within the block's bytes only the list's end is looked for; past them, a comma too.
    bool pastBlock = false;
    for (;;) {
      const std::string_view bytes = m_input.bytes();
      const std::string_view scanned = pastBlock ? bytes : bytes.substr(0, kJsonBlockBytes);
      const bool atEnd = m_input.exhausted() && scanned.size() == bytes.size();
      const ValueEnd end = scan.next(scanned, atEnd, pastBlock);
      switch (end.kind) {
        case ValueEnd::Kind::Ended:
          item.end = end.at;
          if (end.at < bytes.size() && bytes[end.at] == ',') {
            item.ends = Item::Ends::Comma;
            item.end = end.at + 1;
            block.items.push_back(item);
            m_expect = Expect::Element;
            at = end.at + 1;
            return Step::Cut;
          }
          block.items.push_back(item);
          m_expect = Expect::ListEnd;
          at = end.at;
          return Step::Advanced;
        case ValueEnd::Kind::LongString:
          return cutOff(at, block, item, Failure::Kind::LongString, end.at);
        case ValueEnd::Kind::TooLong:
        case ValueEnd::Kind::Incomplete:
          break;
      }
      if (!pastBlock && scanned.size() < bytes.size()) {
        pastBlock = true;
      } else if (pastBlock && scan.at() > kJsonBlockBytes + kLimits.longestValue) {
        return cutOff(at, block, item, Failure::Kind::LongValue, scan.at());
      } else {
        m_input.fill(std::max(kJsonBlockBytes, bytes.size()));
      }
    }
  }

  // Elements cut off by one that cannot be held: the block's last.
  Step cutOff(std::size_t& at, CutBlock& block, Item item, Failure::Kind why, std::size_t where) {
    item.ends = Item::Ends::Cut;
    item.end = m_input.bytes().size();
    block.items.push_back(item);
    block.cutOff = Failure{.kind = why, .list = item.list, .offset = offsetOf(where)};
    at = item.end;
    m_stopped = true;
    return Step::Stopped;
  }

  Step value(std::size_t& at, CutBlock& block) {
    const ValueEnd end = findValueEnd(m_input.bytes(), at, m_input.exhausted(), kLimits);
    switch (end.kind) {
      case ValueEnd::Kind::Ended:
        block.items.push_back(
            {.kind = Item::Kind::Value, .levels = kDeepestNesting - 1, .begin = at, .end = end.at});
        m_expect = Expect::AfterMember;
        at = end.at;
        return Step::Advanced;
      case ValueEnd::Kind::Incomplete:
        return Step::NeedMore;
      case ValueEnd::Kind::LongString:
        return stop(block, {.kind = Failure::Kind::LongString, .offset = offsetOf(end.at)});
      case ValueEnd::Kind::TooLong:
        break;
    }
    return stop(block, {.kind = Failure::Kind::LongValue, .offset = offsetOf(at)});
  }

  Step key(std::size_t& at, CutBlock& block) {
    const std::string_view bytes = m_input.bytes();
    if (bytes[at] != '"') {
      return syntaxError(block, at);
    }
    const ValueEnd end = findStringEnd(bytes, at, m_input.exhausted(), kLimits.longestString);
    if (end.kind == ValueEnd::Kind::Incomplete) {
      return Step::NeedMore;
    }
    if (end.kind == ValueEnd::Kind::LongString) {
      return stop(block, {.kind = Failure::Kind::LongString, .offset = offsetOf(at)});
    }
    // A copy ends with a zero byte, as the parser's stream needs.
    const std::string quoted(bytes.substr(at, end.at - at));
    rapidjson::StringStream stream(quoted.c_str());
    KeyText text;
    rapidjson::Reader reader;
    const rapidjson::ParseResult result =
        reader.Parse<rapidjson::kParseValidateEncodingFlag>(stream, text);
    if (!result) {
      return syntaxError(block, at + result.Offset());
    }
    m_key = std::move(text.text);
    m_expect = Expect::Colon;
    at = end.at;
    return Step::Advanced;
  }

  Step syntaxError(CutBlock& block, std::size_t at) {
    return stop(block, {.kind = Failure::Kind::Syntax, .offset = offsetOf(at)});
  }

  Step stop(CutBlock& block, Failure failure) {
    block.failure = failure;
    m_stopped = true;
    return Step::Stopped;
  }

  [[nodiscard]] std::int64_t offsetOf(std::size_t at) const {
    return m_input.offset() + static_cast<std::int64_t>(at);
  }

  EditInput m_input;
  Expect m_expect = Expect::Document;
  ListKind m_list = ListKind::Other;  // of the list being read
  bool m_listIsDocument = false;
  bool m_listHasElements = false;
  std::string m_key;  // the last key of the document's object
  bool m_stopped = false;
};

// What a value of an element is, as the forms tell their fields apart.
enum class ValueType : std::uint8_t { String, Number, Object, Other };

// The text of a value of that type; absent for any other.
std::optional<std::string_view> ifType(ValueType type, ValueType wanted, std::string_view text) {
  return type == wanted ? std::optional(text) : std::nullopt;
}

// "slot": a number of decimal digits only.
std::optional<int> slotOf(std::optional<std::string_view> number) {
  if (!number) {
    return std::nullopt;
  }
  try {
    const std::int32_t slot = parseIndex(*number, "slot");
    return slot > format::kPartValueCount ? std::nullopt : std::optional<int>(slot);
  } catch (const InputError&) {
    return std::nullopt;
  }
}

// Each form reads an element from what the handler tells of it: its own type, each member's
// (under a key, the last value of a key given twice counts), and each member of a member that is
// an object. finish() makes the row, or says why the element is none.

// {"address", "slot", "text" | "bits", "name"?}
class ListEditForm {
 public:
  void element(ValueType type) { m_object = type == ValueType::Object; }
  void member(std::string_view key, ValueType type, std::string_view text) {
    if (key == edit_format::kAddress) {
      m_address = ifType(type, ValueType::String, text);
    } else if (key == edit_format::kName) {
      m_name = ifType(type, ValueType::String, text);
    } else if (key == edit_format::kSlot) {
      m_slot = ifType(type, ValueType::Number, text);
    } else if (key == edit_format::kText) {
      m_text = ifType(type, ValueType::String, text);
    } else if (key == edit_format::kBits) {
      m_bits = ifType(type, ValueType::String, text);
    }
  }
  void inner(std::string_view, ValueType, std::string_view) {}

  std::optional<std::string> finish(RowEdit& row) const {
    if (!m_object) {
      return "ожидается объект {\"address\", \"slot\", \"text\" или \"bits\"}";
    }
    if (!m_address) {
      return "нет адреса \"address\" (строка «P» или «P/J»)";
    }
    row.address = *m_address;
    row.name = m_name;
    const std::optional<int> slot = slotOf(m_slot);
    if (!slot) {
      return "нет номера слота \"slot\" (только десятичные цифры)";
    }
    if (!m_text && !m_bits) {
      return "нет нового значения: \"text\" или \"bits\"";
    }
    row.cells.push_back({.slot = *slot, .text = m_text, .bits = m_bits});
    return std::nullopt;
  }

 private:
  bool m_object = false;
  std::optional<std::string_view> m_address;
  std::optional<std::string_view> m_name;
  std::optional<std::string_view> m_slot;
  std::optional<std::string_view> m_text;
  std::optional<std::string_view> m_bits;
};

// The value columns of both tables, and the order of their names: an export row's cells and its
// first wrong key are taken in that order, as they always were.
struct ColumnNames {
  std::array<std::string, format::kObjectValueCount> object;
  std::array<std::string, format::kPartValueCount> part;
  std::array<int, format::kObjectValueCount> objectByName{};
  std::array<int, format::kPartValueCount> partByName{};
};

template <std::size_t count>
std::array<int, count> slotsByName(const std::array<std::string, count>& names) {
  std::array<int, count> slots{};
  for (std::size_t i = 0; i < count; ++i) {
    slots[i] = static_cast<int>(i);
  }
  std::sort(slots.begin(), slots.end(), [&](int a, int b) {
    return names[static_cast<std::size_t>(a)] < names[static_cast<std::size_t>(b)];
  });
  return slots;
}

const ColumnNames& columnNames() {
  static const ColumnNames names = [] {
    ColumnNames made;
    for (int slot = 0; slot < format::kObjectValueCount; ++slot) {
      made.object[static_cast<std::size_t>(slot)] = objectSlotName(slot);
    }
    for (int slot = 0; slot < format::kPartValueCount; ++slot) {
      made.part[static_cast<std::size_t>(slot)] = partSlotName(slot);
    }
    made.objectByName = slotsByName(made.object);
    made.partByName = slotsByName(made.part);
    return made;
  }();
  return names;
}

// {"address", "name", COLUMN: {"bits", "text", "value"}, ...}
class ExportRowForm {
 public:
  void element(ValueType type) { m_object = type == ValueType::Object; }
  void member(std::string_view key, ValueType type, std::string_view text) {
    m_current = nullptr;
    if (key == edit_format::kAddress) {
      m_address = ifType(type, ValueType::String, text);
      return;
    }
    if (key == edit_format::kName) {
      m_name = ifType(type, ValueType::String, text);
      return;
    }
    if (key == edit_format::kDigestColumn) {
      m_digest = ifType(type, ValueType::String, text);
      return;
    }
    Column* column = find(key);
    if (column == nullptr) {
      if (!m_unknown || key < *m_unknown) {
        m_unknown = key;
      }
      return;
    }
    *column = Column{.given = true, .object = type == ValueType::Object};
    if (column->object) {
      m_current = column;
    }
  }
  void inner(std::string_view key, ValueType type, std::string_view text) {
    if (m_current == nullptr) {
      return;
    }
    if (key == edit_format::kText) {
      m_current->text = ifType(type, ValueType::String, text);
    } else if (key == edit_format::kBits) {
      m_current->bits = ifType(type, ValueType::String, text);
    } else if (key == edit_format::kValue) {
      m_current->number = ifType(type, ValueType::Number, text);
    }
  }

  std::optional<std::string> finish(RowEdit& row) const {
    if (!m_object) {
      return "ожидается строка таблицы export";
    }
    if (!m_address) {
      return "нет адреса \"address\" (строка «P» или «P/J»)";
    }
    row.address = *m_address;
    row.name = m_name;
    row.digest = m_digest;
    const ColumnNames& names = columnNames();
    const bool object = row.address.find('/') != std::string::npos;
    // The first key, in the order of the names, that is no value column of the row's table.
    std::optional<std::string_view> wrong = m_unknown;
    const auto consider = [&](std::string_view key) {
      if (!wrong || key < *wrong) {
        wrong = key;
      }
    };
    const auto firstGiven = [&](const auto& columns, const auto& byName, const auto& columnName,
                                bool needsObject) {
      for (const int slot : byName) {
        const Column& column = columns[static_cast<std::size_t>(slot)];
        if (column.given && (!needsObject || !column.object)) {
          consider(columnName[static_cast<std::size_t>(slot)]);
          return;
        }
      }
    };
    firstGiven(m_objectColumns, names.objectByName, names.object, object);
    firstGiven(m_partColumns, names.partByName, names.part, !object);
    if (wrong) {
      return quotedText(*wrong) + " не является столбцом значения " +
             (object ? "объекта" : "части");
    }
    const auto addCells = [&](const auto& columns, const auto& byName) {
      row.cells.reserve(static_cast<std::size_t>(
          std::count_if(columns.begin(), columns.end(), [](const Column& c) { return c.given; })));
      for (const int slot : byName) {
        const Column& column = columns[static_cast<std::size_t>(slot)];
        if (column.given) {
          row.cells.push_back(
              {.slot = slot, .text = column.text, .bits = column.bits, .number = column.number});
        }
      }
    };
    if (object) {
      addCells(m_objectColumns, names.objectByName);
    } else {
      addCells(m_partColumns, names.partByName);
    }
    return std::nullopt;
  }

 private:
  struct Column {
    bool given = false;
    bool object = false;  // its value is an object
    std::optional<std::string_view> text;
    std::optional<std::string_view> bits;
    std::optional<std::string_view> number;
  };

  // The column a key names, in either table; an export names them in slot order, so the slot
  // after the last one found is tried first.
  Column* find(std::string_view key) {
    const ColumnNames& names = columnNames();
    const auto search = [&](auto& columns, const auto& columnName) -> Column* {
      const std::size_t count = columns.size();
      for (std::size_t i = 0; i < count; ++i) {
        const std::size_t slot = (m_nextSlot + i) % count;
        if (columnName[slot] == key) {
          m_nextSlot = slot + 1;
          return &columns[slot];
        }
      }
      return nullptr;
    };
    Column* found = search(m_objectColumns, names.object);
    return found != nullptr ? found : search(m_partColumns, names.part);
  }

  bool m_object = false;
  std::optional<std::string_view> m_address;
  std::optional<std::string_view> m_name;
  std::optional<std::string_view> m_digest;
  std::array<Column, format::kObjectValueCount> m_objectColumns{};
  std::array<Column, format::kPartValueCount> m_partColumns{};
  std::optional<std::string_view> m_unknown;  // the first, by name, of the keys of no column
  Column* m_current = nullptr;                // the column whose object is being read
  std::size_t m_nextSlot = 0;
};

// {"old": {"address", "name"}, "slot", "newValue": {"bits", ...}, ...}
class DiffChangeForm {
 public:
  void element(ValueType type) { m_object = type == ValueType::Object; }
  void member(std::string_view key, ValueType type, std::string_view text) {
    m_inner = Inner::None;
    if (key == edit_format::kOld) {
      m_old = type == ValueType::Object;
      m_address.reset();
      m_name.reset();
      m_inner = Inner::Old;
    } else if (key == edit_format::kNewValue) {
      m_newValue = type == ValueType::Object;
      m_bits.reset();
      m_inner = Inner::NewValue;
    } else if (key == edit_format::kOldValue) {
      m_oldBits.reset();
      m_inner = type == ValueType::Object ? Inner::OldValue : Inner::None;
    } else if (key == edit_format::kSlot) {
      m_slot = ifType(type, ValueType::Number, text);
    }
  }
  void inner(std::string_view key, ValueType type, std::string_view text) {
    if (m_inner == Inner::Old && key == edit_format::kAddress) {
      m_address = ifType(type, ValueType::String, text);
    } else if (m_inner == Inner::Old && key == edit_format::kName) {
      m_name = ifType(type, ValueType::String, text);
    } else if (m_inner == Inner::NewValue && key == edit_format::kBits) {
      m_bits = ifType(type, ValueType::String, text);
    } else if (m_inner == Inner::OldValue && key == edit_format::kBits) {
      m_oldBits = ifType(type, ValueType::String, text);
    }
  }

  std::optional<std::string> finish(RowEdit& row) const {
    if (!m_object || !m_old) {
      return "нет записи \"old\" с адресом и именем";
    }
    if (!m_address) {
      return "нет адреса \"address\" (строка «P» или «P/J»)";
    }
    row.address = *m_address;
    row.name = m_name;
    row.nameSpelling = NameSpelling::Displayed;
    const std::optional<int> slot = slotOf(m_slot);
    if (!slot || !m_newValue || !m_bits) {
      return "нет \"slot\" или \"newValue\" с \"bits\"";
    }
    row.cells.push_back({.slot = *slot, .bits = m_bits, .oldBits = m_oldBits});
    return std::nullopt;
  }

 private:
  enum class Inner : std::uint8_t { None, Old, NewValue, OldValue };

  bool m_object = false;
  bool m_old = false;
  bool m_newValue = false;
  Inner m_inner = Inner::None;
  std::optional<std::string_view> m_address;
  std::optional<std::string_view> m_name;
  std::optional<std::string_view> m_slot;
  std::optional<std::string_view> m_bits;
  std::optional<std::string_view> m_oldBits;
};

// A value that holds no edit: only parsed, and its depth held to the forms'.
class SkippedForm {
 public:
  void element(ValueType) {}
  void member(std::string_view, ValueType, std::string_view) {}
  void inner(std::string_view, ValueType, std::string_view) {}
};

// A RapidJSON reader's handler, with every number as its text and every text decoded in place,
// that tells a form what it reads of one piece. Brackets deeper than `levels` stop the parser
// before it goes into them.
template <typename Form>
class PieceHandler {
 public:
  PieceHandler(Form& form, int levels) : m_form(form), m_levels(levels) {}

  [[nodiscard]] bool tooDeep() const { return m_tooDeep; }

  bool Null() { return value(ValueType::Other, {}); }
  bool Bool(bool) { return value(ValueType::Other, {}); }
  bool Int(int) { return false; }
  bool Uint(unsigned) { return false; }
  bool Int64(std::int64_t) { return false; }
  bool Uint64(std::uint64_t) { return false; }
  bool Double(double) { return false; }
  bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
    return value(ValueType::Number, {text, length});
  }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    return value(ValueType::String, {text, length});
  }
  bool StartObject() { return open(true); }
  bool StartArray() { return open(false); }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    if (m_depth <= 2) {
      m_keys[static_cast<std::size_t>(m_depth - 1)] = {text, length};
    }
    return true;
  }
  bool EndObject(rapidjson::SizeType) { return close(); }
  bool EndArray(rapidjson::SizeType) { return close(); }

 private:
  // A value at the piece's top, a member of it, or a member of a member of it, where each of
  // those is an object.
  bool value(ValueType type, std::string_view text) {
    if (m_depth == 0) {
      m_form.element(type);
    } else if (m_depth == 1 && m_objects[0]) {
      m_form.member(m_keys[0], type, text);
    } else if (m_depth == 2 && m_objects[0] && m_objects[1]) {
      m_form.inner(m_keys[1], type, text);
    }
    return true;
  }
  bool open(bool object) {
    value(object ? ValueType::Object : ValueType::Other, {});
    if (++m_depth > m_levels) {
      m_tooDeep = true;
      return false;
    }
    if (m_depth <= 2) {
      m_objects[static_cast<std::size_t>(m_depth - 1)] = object;
    }
    return true;
  }
  bool close() {
    --m_depth;
    return true;
  }

  Form& m_form;
  const int m_levels;
  int m_depth = 0;
  std::array<bool, 2> m_objects{};  // whether the containers at depth 1 and 2 are objects
  std::array<std::string_view, 2> m_keys;
  bool m_tooDeep = false;
};

// A block's items parsed, each element of the edits a row or a problem, and the rows checked
// ahead by the sink. The rows' texts are views into its bytes, which stay where they are when it
// moves. The elements are numbered among those of their run of a list: the thread that takes the
// blocks in order counts the runs.
struct ParsedBlock {
  struct Outcome {
    enum class Kind : std::uint8_t { Run, CheckedRow, WholeRow, Problem, LeftList };
    Kind kind = Kind::Run;
    bool firstOfList = false;  // a Run's
    std::int64_t number = 0;   // a Run's elements; the element of a row or a problem
    std::size_t index = 0;     // in checked, rows or texts
  };
  // A row whose checks ahead holds: only what the sink still reads of it.
  struct CheckedRow {
    std::string address;
    std::size_t firstSlot = 0;  // its cells' slots in slots
    std::size_t slotCount = 0;
  };

  std::vector<char> bytes;
  std::vector<Outcome> outcomes;
  std::unique_ptr<EditSink::Ahead> ahead;
  std::vector<CheckedRow> checked;
  std::vector<int> slots;
  // The rows after the first that ahead did not take: whole, to be checked as they are taken.
  std::vector<RowEdit> rows;
  std::vector<std::string> texts;  // the problems, and the names of the lists left
  std::optional<Failure> failure;  // what ends the reading, after the outcomes
  bool end = false;                // the document was read before this block
};

// Where a piece lies in a block: an element, or a value of the document's object.
struct Piece {
  ListKind list = ListKind::Other;
  int levels = 0;
  std::int64_t element = 0;  // among the elements of its run
  std::size_t begin = 0;
  std::size_t end = 0;  // where the zero byte put after it is
};

// Parses one piece with form; false, with the failure, when it does not parse.
template <typename Form>
bool parsePiece(Form& form, const Piece& piece, std::int64_t offset, ParsedBlock& parsed) {
  // Before the parser decodes the texts in place.
  const std::string_view text(parsed.bytes.data() + piece.begin, piece.end - piece.begin);
  const std::size_t invalid = piece.begin + firstNonUtf8(text).value_or(text.size());
  PieceHandler<Form> handler(form, piece.levels);
  rapidjson::InsituStringStream stream(parsed.bytes.data() + piece.begin);
  rapidjson::Reader reader;
  const rapidjson::ParseResult result = reader.Parse<kParseFlags>(stream, handler);
  if (result && invalid == piece.end) {
    return true;
  }
  Failure failure{.kind = Failure::Kind::Syntax,
                  .list = piece.list,
                  .element = piece.element,
                  .offset = offset + static_cast<std::int64_t>(invalid)};
  // The handler stops the parser just past the bracket too deep.
  const std::size_t stopped = piece.begin + result.Offset() - (handler.tooDeep() ? 1 : 0);
  if (!result && stopped < invalid) {
    failure.kind = handler.tooDeep() ? Failure::Kind::Deep : Failure::Kind::Syntax;
    failure.offset = offset + static_cast<std::int64_t>(stopped);
  }
  parsed.failure = failure;
  return false;
}

// Reads the element at piece into row, which is reused from one element to the next.
template <typename Form>
bool readElement(const Piece& piece, std::int64_t offset, RowEdit& row, ParsedBlock& parsed) {
  Form form;
  if (!parsePiece(form, piece, offset, parsed)) {
    return false;
  }
  row.name.reset();
  row.digest.reset();
  row.nameSpelling = NameSpelling::Exported;
  row.cells.clear();
  if (std::optional<std::string> problem = form.finish(row)) {
    parsed.outcomes.push_back({.kind = ParsedBlock::Outcome::Kind::Problem,
                               .number = piece.element,
                               .index = parsed.texts.size()});
    parsed.texts.push_back(std::move(*problem));
    return true;
  }
  if (parsed.rows.empty() && parsed.ahead->check(row)) {
    parsed.outcomes.push_back({.kind = ParsedBlock::Outcome::Kind::CheckedRow,
                               .number = piece.element,
                               .index = parsed.checked.size()});
    parsed.checked.push_back({row.address, parsed.slots.size(), row.cells.size()});
    for (const CellEdit& cell : row.cells) {
      parsed.slots.push_back(cell.slot);
    }
    return true;
  }
  parsed.outcomes.push_back({.kind = ParsedBlock::Outcome::Kind::WholeRow,
                             .number = piece.element,
                             .index = parsed.rows.size()});
  parsed.rows.push_back(row);
  return true;
}

bool readPiece(const Piece& piece, std::int64_t offset, RowEdit& row, ParsedBlock& parsed) {
  switch (piece.list) {
    case ListKind::Edits:
      return readElement<ListEditForm>(piece, offset, row, parsed);
    case ListKind::ExportRows:
      return readElement<ExportRowForm>(piece, offset, row, parsed);
    case ListKind::DiffChanges:
      return readElement<DiffChangeForm>(piece, offset, row, parsed);
    case ListKind::NotApplied:
    case ListKind::Other:
      break;
  }
  SkippedForm form;
  return parsePiece(form, piece, offset, parsed);
}

// Why the element at piece cannot be held. Only the last one of a run cut off may end nowhere in
// its block: the cutter's own reading tells then.
Failure elementFailure(const ValueEnd& end, const Piece& piece, const ParsedBlock& parsed,
                       const CutBlock& block) {
  std::size_t start = piece.begin;
  while (isBlank(parsed.bytes[start])) {
    ++start;
  }
  Failure failure{.kind = Failure::Kind::LongValue,
                  .list = piece.list,
                  .element = piece.element,
                  .offset = block.offset + static_cast<std::int64_t>(start)};
  if (end.kind == ValueEnd::Kind::LongString) {
    failure.kind = Failure::Kind::LongString;
    failure.offset = block.offset + static_cast<std::int64_t>(end.at);
  } else if (end.kind == ValueEnd::Kind::Incomplete && block.cutOff &&
             block.cutOff->kind == Failure::Kind::LongString) {
    failure.kind = Failure::Kind::LongString;
    failure.offset = block.cutOff->offset;
  }
  return failure;
}

// Finds the elements of a run and parses each; false, with the failure, at one that does not
// parse or cannot be held.
bool readRun(const Item& item, const CutBlock& block, RowEdit& row, ParsedBlock& parsed) {
  const std::size_t runOutcome = parsed.outcomes.size();
  parsed.outcomes.push_back(
      {.kind = ParsedBlock::Outcome::Kind::Run, .firstOfList = item.firstOfList});
  const std::string_view run(parsed.bytes.data(), item.end);
  Piece piece{.list = item.list, .levels = item.levels, .begin = item.begin};
  for (;;) {
    if (item.ends == Item::Ends::Comma && piece.begin == item.end) {
      return true;
    }
    ++piece.element;
    parsed.outcomes[runOutcome].number = piece.element;
    const ValueEnd end = findValueEnd(run, piece.begin, item.ends != Item::Ends::Cut, kLimits);
    if (end.kind != ValueEnd::Kind::Ended) {
      const Failure tooLong = elementFailure(end, piece, parsed, block);
      // The element up to where it is known to go on may fail to parse first: that comes first.
      piece.end = end.at;
      parsed.bytes[piece.end] = '\0';
      SkippedForm form;
      if (parsePiece(form, piece, block.offset, parsed) ||
          parsed.failure->offset >= block.offset + static_cast<std::int64_t>(piece.end)) {
        parsed.failure = tooLong;
      }
      return false;
    }
    parsed.bytes[end.at] = '\0';
    piece.end = end.at;
    if (!readPiece(piece, block.offset, row, parsed)) {
      return false;
    }
    if (end.at == item.end) {
      return true;
    }
    piece.begin = end.at + 1;
  }
}

// Parses a block's items on a reading thread and has the sink check its rows there.
ParsedBlock parseBlock(std::optional<CutBlock> block, EditSink& sink) {
  ParsedBlock parsed;
  if (!block) {
    parsed.end = true;
    return parsed;
  }
  parsed.bytes = std::move(block->bytes);
  // Each piece is parsed up to a zero byte put where it ends, over the comma or bracket that
  // follows it, or here when the input ends it.
  parsed.bytes.push_back('\0');
  parsed.ahead = sink.ahead();
  RowEdit row{.whereWord = "элемент"};
  for (const Item& item : block->items) {
    switch (item.kind) {
      case Item::Kind::Elements:
        if (!readRun(item, *block, row, parsed)) {
          return parsed;
        }
        break;
      case Item::Kind::Value:
        parsed.bytes[item.end] = '\0';
        if (!readPiece({.levels = item.levels, .begin = item.begin, .end = item.end}, block->offset,
                       row, parsed)) {
          return parsed;
        }
        break;
      case Item::Kind::LeftList:
        parsed.outcomes.push_back(
            {.kind = ParsedBlock::Outcome::Kind::LeftList, .index = parsed.texts.size()});
        parsed.texts.push_back(std::move(block->names[item.begin]));
        break;
    }
  }
  parsed.failure = block->failure;
  return parsed;
}

}  // namespace

void readJsonEdits(std::istream& in, EditSink& sink) {
  JsonCutter cutter(in);
  // Threads would cost more than they bring to a single block.
  InOrderBlocks<CutBlock, ParsedBlock> blocks(
      cutter.endsInFirstBlock() ? kNoReadingThreads : kReadingThreads,
      [&] { return cutter.next(); },
      [&](std::optional<CutBlock> block) { return parseBlock(std::move(block), sink); });
  // The elements of the list being read so far, and before the current run.
  std::int64_t elements = 0;
  std::int64_t beforeRun = 0;
  // The checked rows as the sink takes them: their where, address and cell slots.
  RowEdit checked{.whereWord = "элемент"};
  for (ParsedBlock block = blocks.take(); !block.end; block = blocks.take()) {
    for (const ParsedBlock::Outcome& outcome : block.outcomes) {
      switch (outcome.kind) {
        case ParsedBlock::Outcome::Kind::Run:
          beforeRun = outcome.firstOfList ? 0 : elements;
          elements = beforeRun + outcome.number;
          break;
        case ParsedBlock::Outcome::Kind::CheckedRow: {
          const ParsedBlock::CheckedRow& row = block.checked[outcome.index];
          checked.whereNumber = beforeRun + outcome.number;
          checked.address = row.address;
          checked.cells.resize(row.slotCount);
          for (std::size_t cell = 0; cell < row.slotCount; ++cell) {
            checked.cells[cell].slot = block.slots[row.firstSlot + cell];
          }
          sink.row(checked, block.ahead.get());
          break;
        }
        case ParsedBlock::Outcome::Kind::WholeRow: {
          RowEdit& row = block.rows[outcome.index];
          row.whereNumber = beforeRun + outcome.number;
          sink.row(row, nullptr);
          break;
        }
        case ParsedBlock::Outcome::Kind::Problem:
          sink.problem("элемент", beforeRun + outcome.number, block.texts[outcome.index]);
          break;
        case ParsedBlock::Outcome::Kind::LeftList:
          sink.notApplied(block.texts[outcome.index], elements);
          break;
      }
    }
    if (block.failure) {
      throw InputError(failureText(*block.failure, beforeRun + block.failure->element));
    }
    cutter.recycle(std::move(block.bytes));
  }
}

}  // namespace zelmora
