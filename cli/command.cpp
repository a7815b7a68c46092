/*
 * Adds subcommands, arguments and shared options to the CLI11 parser, and splits comma-separated
 * text. addCommand makes the CLI::App that the other declaring functions then extend. Parsed
 * values are written straight into the references passed in, so those variables must outlive
 * parsing.
 */
#include "cli/command.h"

#include <algorithm>
#include <string_view>

namespace zelmora::cli {

CLI::App* addCommand(CLI::App& app, Invocation& invocation, const Command& row) {
  CLI::App* command = app.add_subcommand(row.name, row.description);
  command->group("Команды");
  // The tool's footer, the exit codes, is said once, in the tool's own help.
  std::string examples = "Примеры:\n";
  for (std::string_view lines = row.examples; !lines.empty();) {
    // Without a further line break, end is clamped to the length. For "a\nb" the passes take "a",
    // then "b", and the clamped removal empties the view; a final line break adds no blank line.
    const std::size_t end = std::min(lines.find('\n'), lines.size());
    examples += "  " + std::string(lines.substr(0, end)) + "\n";
    lines.remove_prefix(std::min(end + 1, lines.size()));
  }
  command->footer(examples);
  // Made again so that it joins the group the parent gave the options of this command.
  command->set_help_flag("-h,--help", kHelpDescription);
  command->add_flag("--json", invocation.json, "вывод в JSON вместо таблицы");
  return command;
}

CLI::Option* addArgument(CLI::App& command, const std::string& name, std::string& text,
                         const std::string& description) {
  return command.add_option(name, text, description)->required()->type_name("");
}

void declareNameOption(CLI::App& command, std::optional<std::string>& pattern,
                       const std::string& picks, const std::string& rest) {
  // pattern stays empty when --name is not given, which lets a command tell "no filter" from a
  // pattern.
  command
      .add_option("--name", pattern,
                  picks + ", чьё имя подходит под ОБРАЗЕЦ (* ? [...], без учёта регистра)" + rest)
      ->type_name("ОБРАЗЕЦ");
}

void declareFileArgument(CLI::App& command, FileArguments& arguments) {
  addArgument(command, "ФАЙЛ", arguments.path, "файл cache.bin");
}

std::vector<std::string> commaFields(const std::string& text) {
  // Starting with one field makes n commas give n + 1 fields: "a,,b" gives "a", "", "b", and an
  // empty text gives one empty field. Spaces are kept.
  std::vector<std::string> fields(1);
  for (const char c : text) {
    if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

}  // namespace zelmora::cli
