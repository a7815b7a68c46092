// The coordinate search driven click after click, as the window's button would be, until a
// click ends without a match. Every match is written as it is found, so memory does not grow
// with their number.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "actions/open_file.h"
#include "actions/selection.h"
#include "batch/address.h"
#include "batch/bits_text.h"
#include "batch/json_values.h"
#include "batch/name_pattern.h"
#include "cli/commands/commands.h"
#include "cli/index_check.h"
#include "cli/reported_error.h"
#include "cli/text_table.h"
#include "cli/usage_error.h"
#include "search/coordinate_search.h"
#include "search/search_bounds.h"
#include "text/value_text.h"

namespace zelmora::cli {
namespace {

// Stands in for the window: the four boxes hold the arguments, and every match is taken, also
// one for which the window's lists have no row, so that the pass reports all of them.
class FindHost : public SearchHost {
 public:
  void setProgressWidth(int twips) override { m_progressWidth = twips; }
  [[nodiscard]] bool selectPart(std::int32_t) override { return true; }
  [[nodiscard]] bool selectObject(std::int32_t) override { return true; }

  [[nodiscard]] int progressWidth() const noexcept { return m_progressWidth; }

 private:
  int m_progressWidth = 0;
};

// Where the matches go as the pass finds them.
class MatchWriter {
 public:
  virtual ~MatchWriter() = default;
  virtual void begin(const SearchBounds& bounds) = 0;
  virtual void match(std::int32_t part, std::int32_t object) = 0;
  virtual void end(std::int64_t count, int finalWidth) = 0;
  // The pass failed after begin.
  [[noreturn]] virtual void fail(const CacheError& error) = 0;
};

class TextMatches : public MatchWriter {
 public:
  explicit TextMatches(std::ostream& out) : m_out(out) {}

  void begin(const SearchBounds& bounds) override {
    TextTable box(
        {{"ось", Align::Left}, {"от", Align::Left}, {"биты"}, {"до", Align::Left}, {"биты"}});
    for (const Axis axis : {Axis::X, Axis::Y, Axis::Z}) {
      const AxisBounds& b = bounds.axes[static_cast<std::size_t>(axis)];
      box.addRow({std::string(axisName(axis)), formatValue(b.low), bitsText(b.low),
                  formatValue(b.high), bitsText(b.high)});
    }
    box.print(m_out);
  }

  void match(std::int32_t part, std::int32_t object) override {
    if (!m_headed) {
      m_out << "часть  объект\n";
      m_headed = true;
    }
    // The columns as wide as their headings: a part number has at most 4 digits, an object
    // number at most 5.
    std::array<char, 32> row{};
    const int length = std::snprintf(row.data(), row.size(), "%5d  %6d\n", part, object);
    m_out.write(row.data(), length);
  }

  void end(std::int64_t count, int) override { m_out << "Найдено: " << count << '\n'; }

  [[noreturn]] void fail(const CacheError& error) override { throw error; }

 private:
  std::ostream& m_out;
  bool m_headed = false;
};

class JsonMatches : public MatchWriter {
 public:
  explicit JsonMatches(std::ostream& out) : m_json(out) {}

  void begin(const SearchBounds& bounds) override {
    m_json.beginObject().key("bounds").beginObject();
    for (const Axis axis : {Axis::X, Axis::Y, Axis::Z}) {
      const AxisBounds& b = bounds.axes[static_cast<std::size_t>(axis)];
      m_json.key(axis == Axis::X   ? "x"
                 : axis == Axis::Y ? "y"
                                   : "z")
          .beginArray()
          .string(bitsText(b.low))
          .string(bitsText(b.high))
          .endArray();
    }
    m_json.endObject().key("matches").beginArray();
  }

  void match(std::int32_t part, std::int32_t object) override {
    m_json.beginObject().key("part").number(part).key("object").number(object).endObject();
  }

  void end(std::int64_t, int finalWidth) override {
    m_json.endArray().key("finalProgressWidth").number(finalWidth).endObject().finish();
  }

  [[noreturn]] void fail(const CacheError& error) override {
    m_json.endArray().key("error");
    writeError(m_json, kindName(error.kind()), error.what());
    m_json.endObject().finish();
    throw ReportedError();
  }

 private:
  JsonWriter m_json;
};

struct Arguments {
  std::string path;
  SearchBoxTexts texts;
  std::optional<std::string> part;
  std::optional<std::string> name;
};

// Whether a match's object is named by the pattern, reading the listing of one part at a time
// as the matches come in file order. A match with no row in the part's listing (in the end
// entry, or past the listed objects) has no name the lists show, and so no name that matches.
class MatchNames {
 public:
  MatchNames(const std::string& path, const OpenedFile& opened, FileSystem& files,
             std::string_view pattern)
      : m_path(path), m_opened(opened), m_files(files), m_pattern(pattern) {}

  // Throws SelectionFailed when the part's objects do not list.
  [[nodiscard]] bool matches(std::int32_t part, std::int32_t object) {
    if (part >= m_opened.table.partCount()) {
      return false;
    }
    if (part != m_listed) {
      m_objects = selectPart(m_path, m_opened.table, part, m_files).objects;
      m_listed = part;
    }
    return static_cast<std::size_t>(object) < m_objects.size() &&
           m_pattern.matchesNameBytes(m_objects[static_cast<std::size_t>(object)].name);
  }

 private:
  const std::string& m_path;
  const OpenedFile& m_opened;
  FileSystem& m_files;
  NamePattern m_pattern;
  std::int32_t m_listed = -1;
  ObjectList m_objects;  // of part m_listed
};

std::string numberText(double value) {
  std::array<char, 32> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
  return std::string(digits.data(), end);
}

// Tells on err of each box text that the search reads only in part what it reads, since the
// search reads the decimal point and stops at a comma: «-666,7» прочитано как -666.
void noteUnreadTexts(std::ostream& err, const SearchBoxTexts& texts) {
  for (const std::string* text : {&texts.x, &texts.y, &texts.z, &texts.tolerance}) {
    const std::string_view unread = std::string_view(*text).substr(leadingNumberLength(*text));
    if (unread.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos) {
      continue;
    }
    err << "zelmora-cli: «" << *text << "» прочитано как " << numberText(leadingNumber(*text))
        << '\n';
  }
}

// The outcome of a click that is no match and no end of the pass, as the command's failure.
[[noreturn]] void refuse(const SearchResult& result) {
  switch (result.outcome) {
    case SearchOutcome::NotRun:
      throw UsageError("пустой текст поля поиска: окно в этом случае не ищет");
    case SearchOutcome::OutOfRange:
      throw UsageError("граница поиска по оси " + std::string(axisName(*result.axis)) +
                       " вне диапазона float32: окно такой поиск не выполняет");
    default:
      throw *result.error;
  }
}

void run(const Arguments& arguments, const CommandContext& context) {
  noteUnreadTexts(context.err, arguments.texts);
  std::optional<std::int32_t> part;
  if (arguments.part) {
    part = parseIndex(*arguments.part, "--part");
  }
  const OpenedFile opened = openFile(arguments.path, context.files);
  if (part) {
    checkPart(opened.table, *part);
  }
  FindHost host;
  SearchCursor cursor;
  const auto click = [&] {
    return searchNext(arguments.path, opened.table, opened.counts, arguments.texts, cursor, host,
                      context.files);
  };
  SearchResult result = click();
  if (result.outcome != SearchOutcome::Found && result.outcome != SearchOutcome::NotFound) {
    refuse(result);
  }
  // The search has run, so the bounds fit in single precision.
  const SearchBounds bounds = std::get<SearchBounds>(searchBounds(arguments.texts));
  std::unique_ptr<MatchWriter> writer;
  if (context.json) {
    writer = std::make_unique<JsonMatches>(context.out);
  } else {
    writer = std::make_unique<TextMatches>(context.out);
  }
  writer->begin(bounds);
  std::optional<MatchNames> names;
  if (arguments.name) {
    names.emplace(arguments.path, opened, context.files, *arguments.name);
  }
  std::int64_t count = 0;
  // The search walks the whole file as the window's does; --part and --name keep the matches
  // of one part and of the names asked for.
  for (; result.outcome == SearchOutcome::Found; result = click()) {
    if (part && result.part != *part) {
      continue;
    }
    try {
      if (names && !names->matches(result.part, result.object)) {
        continue;
      }
    } catch (const CacheError& error) {
      writer->fail(error);
    }
    writer->match(result.part, result.object);
    ++count;
  }
  if (result.outcome == SearchOutcome::Failed) {
    writer->fail(*result.error);
  }
  writer->end(count, host.progressWidth());
}

void declare(CLI::App& command, Arguments& arguments) {
  addArgument(command, "ФАЙЛ", arguments.path, "файл cache.bin");
  addArgument(command, "X", arguments.texts.x, "координата X, например 12.5");
  addArgument(command, "Y", arguments.texts.y, "координата Y");
  addArgument(command, "Z", arguments.texts.z, "координата Z");
  addArgument(command, "ПОГРЕШНОСТЬ", arguments.texts.tolerance,
              "наибольшее отличие по каждой оси, например 0.5");
  command.add_option("--part", arguments.part, "только объекты части ЧАСТЬ")->type_name("ЧАСТЬ");
  declareNameOption(command, arguments.name, "только объекты",
                    "; объект без строки в списке объектов не подходит");
}

}  // namespace

const CommandSetup kFindSetup = setUpCommand<Arguments, declare, run>;

}  // namespace zelmora::cli
