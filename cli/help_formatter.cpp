/*
 * Lays out the pieces of CLI11's help to fit m_width. Descriptions, footers and usage go through
 * wrapParagraphs, while options and subcommands share row, which puts a name on the left and its
 * wrapped description in a column beside it. The column's position is read from the base formatter
 * for each row.
 */
#include "cli/help_formatter.h"

#include <algorithm>

#include "cli/wrapped_text.h"

namespace zelmora::cli {
namespace {

// A description narrower than this goes under its name rather than beside it.
constexpr std::size_t kLeastDescription = 24;

}  // namespace

std::string HelpFormatter::make_description(const CLI::App* app) const {
  return wrapParagraphs(app->get_description(), m_width);
}

std::string HelpFormatter::make_footer(const CLI::App* app) const {
  return wrapParagraphs(app->get_footer(), m_width);
}

std::string HelpFormatter::make_usage(const CLI::App* app, std::string name) const {
  return wrapParagraphs(CLI::Formatter::make_usage(app, std::move(name)), m_width);
}

std::string HelpFormatter::make_option(const CLI::Option* option, bool isPositional) const {
  return row(make_option_name(option, isPositional) + make_option_opts(option),
             make_option_desc(option));
}

std::string HelpFormatter::make_subcommand(const CLI::App* command) const {
  return row(command->get_display_name(true), command->get_description());
}

std::string HelpFormatter::row(const std::string& name, const std::string& description) const {
  std::size_t column = get_column_width();
  // With a column of 30, a width of 54 leaves the description 24; a width of 53 moves the column
  // to 4 and leaves it 49.
  if (m_width < column + kLeastDescription) {
    column = 4;
  }
  const std::string margin(column, ' ');
  std::string text = "  " + name;
  const std::size_t used = textWidth(text);
  if (description.empty()) {
    return text + "\n";
  }
  // A name that just reaches the column also breaks the line, since no blank would part it from
  // the description.
  text += used >= column ? "\n" + margin : std::string(column - used, ' ');
  const std::vector<std::string> lines = wrapLines(description, m_width - column);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text += (i > 0 ? "\n" + margin : "") + lines[i];
  }
  return text + "\n";
}

}  // namespace zelmora::cli
