/*
 * Words are sorted in two passes, first against the tool's options up to the command's name, then
 * against that command's own options, and are laid out again with "--" before the arguments. The
 * parser then need not decide whether "-5" is a number or an option. sortWords does both passes,
 * on whichever CLI::App it is given, so the app must have its subcommands and options declared
 * beforehand. Mistakes found on the way are thrown as UsageError before parsing, and
 * parseErrorMessage words what the parser itself refuses. No state is kept between calls.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "cli/usage_error.h"
#include "text/value_text.h"

namespace zelmora::cli {
namespace {

// The size test comes first because word[1] is read after it; it makes an empty word and "-" alone
// arguments. sortWords looks for "--" only after this test, so "--" has to come out false here. A
// short option named by a digit could not be reached, since "-5" is an argument.
bool isArgumentWord(std::string_view word) {
  if (word.size() < 2 || word.front() != '-') {
    return true;
  }
  const char second = word[1];
  return (second >= '0' && second <= '9') || second == ',' || second == '.' ||
         parseEitherDecimal(word).has_value();
}

std::string inQuotes(std::string_view word) {
  return "«" + std::string(word) + "»";
}

// The option a word names, "--name=value" and "-xVALUE" included; nullptr for none.
const CLI::Option* optionOf(const CLI::App& app, std::string_view word, bool& valueAttached) {
  std::string name(word);
  valueAttached = false;
  // A long option is cut at its first "=", so "--undo=a=b" is looked up as "--undo". A short one
  // is cut after its letter: "-omap.png" is looked up as "-o" with a value attached.
  if (word.starts_with("--")) {
    const std::size_t equals = word.find('=');
    if (equals != std::string_view::npos) {
      name = word.substr(0, equals);
      valueAttached = true;
    }
  } else if (word.size() > 2) {
    name = word.substr(0, 2);
    valueAttached = true;
  }
  return app.get_option_no_throw(name);
}

// What one pass of sortWords found. options holds the values of options too, each right after its
// option, in the order the parser must read them. asksForHelp is also set by the version option.
struct Words {
  std::vector<std::string> options;
  std::vector<std::string> arguments;
  bool asksForHelp = false;
};

// Sorts the words after a command (or before it, for the tool's own options) into options and
// arguments; stops at the first argument when stopAtArgument is set.
std::size_t sortWords(const CLI::App& app, std::span<const char* const> words, Words& sorted,
                      bool stopAtArgument) {
  bool optionsEnded = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string_view word = words[i];
    if (optionsEnded || isArgumentWord(word)) {
      if (stopAtArgument) {
        // The index is that of the command's name, from which the caller cuts the rest;
        // words.size() as the result means no argument was met.
        return i;
      }
      sorted.arguments.emplace_back(word);
      continue;
    }
    // The mark itself is dropped, as arrangeCommandLine puts one of its own before the arguments.
    // Before the command it makes the next word the command's name, even one that starts with "-".
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    bool valueAttached = false;
    const CLI::Option* option = optionOf(app, word, valueAttached);
    if (option == nullptr) {
      throw UsageError("неизвестный параметр " + inQuotes(word));
    }
    // option is not null here, so an app without a version option, whose pointer is null, does not
    // match by accident.
    sorted.asksForHelp =
        sorted.asksForHelp || option == app.get_help_ptr() || option == app.get_version_ptr();
    // CLI11 reads "--name=" as "--name" and would take the next word as the value, so a value
    // after "=" goes to it as a word of its own.
    const std::size_t equals = word.find('=');
    // "--tolerance=0,01" goes on as "--tolerance" and "0,01", and "--undo=" as "--undo" and an
    // empty word. A flag needs no value, so its word stays whole, as does a short option with its
    // value attached.
    if (valueAttached && option->get_items_expected_min() > 0 && word.starts_with("--") &&
        equals != std::string_view::npos) {
      sorted.options.emplace_back(word.substr(0, equals));
      sorted.options.emplace_back(word.substr(equals + 1));
      continue;
    }
    sorted.options.emplace_back(word);
    if (option->get_items_expected_min() > 0 && !valueAttached) {
      if (i + 1 == words.size()) {
        throw UsageError("параметру " + inQuotes(word) + " нужно значение");
      }
      // The next word is the value whatever it looks like, so in "--add -x" the "-x" is not looked
      // up as an option. The increment keeps the loop from sorting it again.
      sorted.options.emplace_back(words[++i]);
    }
  }
  return words.size();
}

// Hands the words out to the positionals in the order they were declared, each taking as many as
// it can hold. With two required arguments of one word each, a single word leaves 0 for the
// second, which is named as missing; three words leave 1 over with room at 2, so arguments[2] is
// named as the extra one.
void checkArgumentCount(const CLI::App& command, const std::vector<std::string>& arguments) {
  std::int64_t given = static_cast<std::int64_t>(arguments.size());
  std::int64_t room = 0;
  for (const CLI::Option* positional :
       command.get_options([](const CLI::Option* option) { return option->get_positional(); })) {
    if (positional->get_required() && given < positional->get_items_expected_min()) {
      throw UsageError("не хватает аргумента " + positional->get_name(true));
    }
    given -= std::min<std::int64_t>(given, positional->get_items_expected_max());
    room += positional->get_items_expected_max();
  }
  if (given > 0) {
    throw UsageError("лишний аргумент " + inQuotes(arguments[static_cast<std::size_t>(room)]));
  }
}

std::string commandList(const CLI::App& app) {
  std::string list;
  // The filter that accepts everything is needed: without a filter CLI11 gives the subcommands it
  // has already parsed, which before parsing is an empty list.
  for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) {
    list += (list.empty() ? "" : ", ") + command->get_name();
  }
  return list;
}

// Edits (a letter added, dropped, changed, or two side by side swapped) between two words.
std::size_t editDistance(std::string_view a, std::string_view b) {
  // d[i][j] is the distance between the first i bytes of a and the first j bytes of b; the answer
  // is in the last cell.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) {
    for (std::size_t j = 0; j <= b.size(); ++j) {
      if (i == 0 || j == 0) {
        d[i][j] = i + j;
        continue;
      }
      d[i][j] = std::min(
          {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // A swap costs one edit where two changed letters would cost 2: "fnid" and "find" reach
      // d[1][1] + 1 = 1 at i = j = 3, and the equal last letter adds nothing.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// The command a mistyped name most likely meant: the nearest within two edits, or the one it
// begins; empty when none is near.
std::string nearestCommand(const CLI::App& app, std::string_view typed) {
  constexpr std::size_t kMostEdits = 2;
  // Longer words are told apart by their letters; the distances past this are not needed.
  constexpr std::size_t kLongestCompared = 32;
  if (typed.size() > kLongestCompared) {
    return {};
  }
  std::string nearest;
  // Starting one past the limit lets the strict comparison below do two jobs: it refuses distances
  // over 2 and keeps the earlier command on a tie.
  std::size_t best = kMostEdits + 1;
  for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) {
    const std::string& name = command->get_name();
    // A beginning counts as one edit however much is left, so "obj" finds "objects", four letters
    // away. A single letter is not taken as a beginning, since several commands may share it.
    const std::size_t distance =
        typed.size() >= 2 && name.starts_with(typed) ? 1 : editDistance(typed, name);
    if (distance < best) {
      best = distance;
      nearest = name;
    }
  }
  return nearest;
}

// Throws on every path, which its callers rely on: arrangeCommandLine takes commands.front() after
// the check that leads here.
[[noreturn]] void unknownCommand(const CLI::App& app, std::string_view name) {
  const std::string nearest = nearestCommand(app, name);
  throw UsageError("неизвестная команда " + inQuotes(name) +
                   (nearest.empty() ? "; команды: " : "; может быть, " + nearest + "? Команды: ") +
                   commandList(app));
}

// "help" and "help COMMAND": the tool's help and the command's, as --help gives them.
std::vector<std::string> helpWords(const CLI::App& app, std::string program,
                                   std::span<const char* const> rest) {
  if (rest.empty()) {
    return {std::move(program), "--help"};
  }
  if (rest.size() > 1) {
    throw UsageError("лишний аргумент " + inQuotes(rest[1]));
  }
  // The words after "help" are not sorted, so an option there is looked up as a command's name.
  const std::string name = rest.front();
  if (!isCommand(app, name)) {
    unknownCommand(app, name);
  }
  return {std::move(program), name, "--help"};
}

}  // namespace

std::vector<std::string> arrangeCommandLine(const CLI::App& app,
                                            std::span<const char* const> words) {
  std::vector<std::string> arranged = {words.empty() ? "zelmora-cli" : words.front()};
  // The guard is needed because subspan(1) of an empty span is undefined.
  const std::span<const char* const> rest = words.empty() ? words : words.subspan(1);
  Words tool;
  const std::size_t commandAt = sortWords(app, rest, tool, true);
  arranged.insert(arranged.end(), tool.options.begin(), tool.options.end());
  if (commandAt == rest.size()) {
    if (!tool.asksForHelp) {
      throw UsageError("не указана команда; команды: " + commandList(app));
    }
    return arranged;
  }
  const std::string_view name = rest[commandAt];
  // Only the program name is passed on; tool options given before "help" are dropped.
  if (name == kHelpCommand) {
    return helpWords(app, arranged.front(), rest.subspan(commandAt + 1));
  }
  const auto commands = app.get_subcommands(
      [&](const CLI::App* command) { return command->check_name(std::string(name)); });
  if (commands.empty()) {
    unknownCommand(app, name);
  }
  const CLI::App& command = *commands.front();
  Words own;
  sortWords(command, rest.subspan(commandAt + 1), own, false);
  if (!tool.asksForHelp && !own.asksForHelp) {
    checkArgumentCount(command, own.arguments);
  }
  arranged.emplace_back(name);
  arranged.insert(arranged.end(), own.options.begin(), own.options.end());
  // Without the mark the parser would read an argument such as "-5" as an option. "set cache.bin
  // 1/0 x -5 --json" becomes "set --json -- cache.bin 1/0 x -5".
  arranged.emplace_back("--");
  arranged.insert(arranged.end(), own.arguments.begin(), own.arguments.end());
  return arranged;
}

bool isCommand(const CLI::App& app, std::string_view name) {
  return !app.get_subcommands(
                 [&](const CLI::App* command) { return command->check_name(std::string(name)); })
              .empty();
}

// Repeats the first pass of arrangeCommandLine, so the two agree on which word is the command. The
// words after it are not looked at, so a mistake there does not hide the name.
std::string commandWord(const CLI::App& app, std::span<const char* const> words) {
  const std::span<const char* const> rest = words.empty() ? words : words.subspan(1);
  Words tool;
  try {
    const std::size_t commandAt = sortWords(app, rest, tool, true);
    return commandAt < rest.size() ? rest[commandAt] : "";
  } catch (const UsageError&) {
    return "";
  }
}

// Goes by the error's class, as CLI11's own texts are in English. The classes tested do not derive
// from one another, so their order is free. CLI11 also reports a request for help or the version
// as a ParseError, which would get the last message here, so the caller has to deal with it first.
std::string parseErrorMessage(const CLI::ParseError& error) {
  if (dynamic_cast<const CLI::ConversionError*>(&error) != nullptr ||
      dynamic_cast<const CLI::ValidationError*>(&error) != nullptr) {
    return "недопустимое значение параметра";
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    return "параметр задан не с тем числом значений";
  }
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
    return "не хватает обязательного параметра";
  }
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    return "лишнее слово в командной строке";
  }
  return "командная строка не разобрана";
}

}  // namespace zelmora::cli
