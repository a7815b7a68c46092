// The coordinate search driven click after click, as the window's button would be, until a
// click ends without a match.
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "actions/open_file.h"
#include "cli/command.h"
#include "cli/json_values.h"
#include "cli/text_table.h"
#include "cli/usage_error.h"
#include "search/coordinate_search.h"
#include "search/search_bounds.h"
#include "text/value_text.h"

namespace zelmora::cli {
namespace {

// Indices as the search gives them; an object's index counts within its part.
struct Match {
  std::int32_t part = 0;
  std::int32_t object = 0;
};

// Stands in for the window: the four boxes hold the arguments, and every match is taken, also
// one for which the window's lists have no row, so that the pass reports all of them.
class FindHost : public SearchHost {
 public:
  // Only the last width is kept, which is what the output shows once the pass is over.
  void setProgressWidth(int twips) override { m_progressWidth = twips; }
  // True accepts the selection. The index is not looked at, as there is no list here that could
  // lack it.
  [[nodiscard]] bool selectPart(std::int32_t) override { return true; }
  [[nodiscard]] bool selectObject(std::int32_t) override { return true; }

  [[nodiscard]] int progressWidth() const noexcept { return m_progressWidth; }

 private:
  int m_progressWidth = 0;
};

void printText(std::ostream& out, const SearchBounds& bounds, const std::vector<Match>& matches,
               int finalWidth) {
  TextTable box(
      {{"ось", Align::Left}, {"от", Align::Left}, {"биты"}, {"до", Align::Left}, {"биты"}});
  for (const Axis axis : {Axis::X, Axis::Y, Axis::Z}) {
    // The axis doubles as the index into the bounds, so its values must follow the order of that
    // array.
    const AxisBounds& b = bounds.axes[static_cast<std::size_t>(axis)];
    // The bits stand beside the text to show exactly which single-precision bound was searched
    // with.
    box.addRow({std::string(axisName(axis)), formatValue(b.low), bitsText(b.low),
                formatValue(b.high), bitsText(b.high)});
  }
  box.print(out);
  out << "Найдено: " << matches.size() << '\n';
  // Without a match the count line above says 0 and the table is left out, so no bare heading is
  // printed.
  if (!matches.empty()) {
    TextTable found({{"часть"}, {"объект"}});
    for (const Match& match : matches) {
      found.addRow({std::to_string(match.part), std::to_string(match.object)});
    }
    found.print(out);
  }
  out << "Ширина полосы после прохода: " << finalWidth << '\n';
}

void printJson(std::ostream& out, const SearchBounds& bounds, const std::vector<Match>& matches,
               int finalWidth) {
  Json box = Json::object();
  for (const Axis axis : {Axis::X, Axis::Y, Axis::Z}) {
    const AxisBounds& b = bounds.axes[static_cast<std::size_t>(axis)];
    // Each axis becomes an array of two strings, the bits of the low bound and then those of the
    // high one.
    box[axis == Axis::X ? "x" : axis == Axis::Y ? "y" : "z"] = {bitsText(b.low), bitsText(b.high)};
  }
  Json found = Json::array();
  for (const Match& match : matches) {
    // A match in part 2, object 5 becomes {"part": 2, "object": 5}; with no match the array stays
    // empty but is still written.
    found.push_back({{"part", match.part}, {"object", match.object}});
  }
  out << Json{{"bounds", std::move(box)},
              {"matches", std::move(found)},
              {"finalProgressWidth", finalWidth}}
             .dump()
      << '\n';
}

struct Arguments {
  std::string path;
  SearchBoxTexts texts;
};

// Clicks until a pass ends without a match; every match on the way is reported.
std::vector<Match> searchPass(const std::string& path, const OpenedFile& opened,
                              const SearchBoxTexts& texts, FindHost& host) {
  // One cursor serves the whole pass. The file and the texts are the same at each call, so moving
  // on from one match to the next rests on it; a new one inside the loop would start the search
  // over.
  SearchCursor cursor;
  std::vector<Match> matches;
  for (;;) {
    const SearchResult result = searchNext(path, opened.table, opened.counts, texts, cursor, host);
    switch (result.outcome) {
      case SearchOutcome::Found:
        matches.push_back({result.part, result.object});
        break;
      case SearchOutcome::NotFound:
        // The one way out with a result. An empty list is a valid answer here, not an error.
        return matches;
      case SearchOutcome::NotRun:
        // This and the cases below leave by an exception, so matches gathered up to then are
        // dropped and nothing is printed for them.
        throw UsageError("пустой текст поля поиска: окно в этом случае не ищет");
      case SearchOutcome::OutOfRange:
        // The search must set the axis along with this outcome, as it is read here without a
        // check.
        throw UsageError("граница поиска по оси " + std::string(axisName(*result.axis)) +
                         " вне диапазона float32: окно такой поиск не выполняет");
      case SearchOutcome::Failed:
        throw *result.error;
    }
  }
}

void run(const Arguments& arguments, bool json, std::ostream& out) {
  // All output waits until the search is complete, so a run that fails on the way prints no
  // partial result.
  const OpenedFile opened = openFile(arguments.path);
  FindHost host;
  const std::vector<Match> matches = searchPass(arguments.path, opened, arguments.texts, host);
  // The pass has run, so the bounds fit in single precision.
  const SearchBounds bounds = std::get<SearchBounds>(searchBounds(arguments.texts));
  if (json) {
    // The width has to be read after the pass, since the search sets it through the host while it
    // runs.
    printJson(out, bounds, matches, host.progressWidth());
  } else {
    printText(out, bounds, matches, host.progressWidth());
  }
}

}  // namespace

void addFindCommand(CLI::App& app, Invocation& invocation) {
  // Owned by the callbacks as well, since parsing and the search both come after this function has
  // returned.
  auto arguments = std::make_shared<Arguments>();
  CLI::App* command = addCommand(
      app, invocation, "find",
      "поиск по координатам, как кнопка «Найти» окна, нажатая до конца прохода: все объекты, "
      "чьи X, Y, Z лежат в пределах TOL от заданных (тексты читаются с десятичной точкой)");
  command->add_option("FILE", arguments->path, "файл cache.bin")->required();
  // The coordinates and the tolerance are kept as typed and turned into numbers by the search, so
  // a text it rejects comes back as an outcome that searchPass() turns into a usage error.
  command->add_option("X", arguments->texts.x, "текст поля kX")->required();
  command->add_option("Y", arguments->texts.y, "текст поля kY")->required();
  command->add_option("Z", arguments->texts.z, "текст поля kZ")->required();
  command->add_option("TOL", arguments->texts.tolerance, "текст поля pog, погрешность")->required();
  command->callback([arguments, &invocation] {
    // Only stored here and run later. invocation is held by reference and must still exist then;
    // its json flag is read at that moment.
    invocation.run = [arguments, &invocation](std::ostream& out) {
      run(*arguments, invocation.json, out);
    };
  });
}

}  // namespace zelmora::cli
