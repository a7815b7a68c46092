#include "cli/help_formatter.h"

#include <algorithm>
#include <cstddef>

namespace zelmora::cli {
namespace {

// Terminal columns of a UTF-8 text, counting one per code point.
std::size_t width(const std::string& utf8) {
  return static_cast<std::size_t>(std::ranges::count_if(
      utf8, [](char c) { return (static_cast<unsigned char>(c) & 0xC0u) != 0x80u; }));
}

}  // namespace

std::string HelpFormatter::make_option(const CLI::Option* option, bool isPositional) const {
  return row(make_option_name(option, isPositional) + make_option_opts(option),
             make_option_desc(option));
}

std::string HelpFormatter::make_subcommand(const CLI::App* command) const {
  return row(command->get_display_name(true), command->get_description());
}

std::string HelpFormatter::row(const std::string& name, const std::string& description) const {
  const std::size_t column = get_column_width();
  const std::string margin(column, ' ');
  std::string text = "  " + name;
  const std::size_t used = width(text);
  if (description.empty()) {
    return text + "\n";
  }
  text += used >= column ? "\n" + margin : std::string(column - used, ' ');
  for (const char c : description) {
    text += c;
    if (c == '\n') {
      text += margin;
    }
  }
  return text + "\n";
}

}  // namespace zelmora::cli
