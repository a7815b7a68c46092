// The command line put in the order the parser reads it, with every mistake in it told in
// Russian: options may stand anywhere after the command, as in git or apt.
#pragma once

#include <CLI/CLI.hpp>
#include <span>
#include <string>
#include <vector>

namespace zelmora::cli {

// The word that asks for a help, as git's: "help" alone or with a command's name.
inline constexpr const char* kHelpCommand = "help";

// The words (program name first) as: the program name, the tool's options, the command, its
// options, then "--" and its arguments in their order. After the command a word is an option
// when it starts with "-", unless it is "-" alone, starts like a number ("-5", "-,5", "-.5") or
// reads as a value text ("-Inf", "-NaN(0x1)"); after "--" every word is an argument. An option
// that takes a value takes the next word, or the text after "=".
// "help" and "help COMMAND" are arranged as "--help" and "COMMAND --help".
// Throws UsageError for a missing or unknown command (naming the nearest command when one is
// near), an unknown option, an option without its value, and too few or too many arguments;
// the counts are not checked when help or the version is asked for, so that "set --help" shows
// the help.
[[nodiscard]] std::vector<std::string> arrangeCommandLine(const CLI::App& app,
                                                          std::span<const char* const> words);

// Whether name is one of app's commands.
[[nodiscard]] bool isCommand(const CLI::App& app, std::string_view name);

// The word of words (program name first) that names the command: the first after the tool's
// options, whatever it is; empty when there is none or the tool's options do not read.
[[nodiscard]] std::string commandWord(const CLI::App& app, std::span<const char* const> words);

// A message in Russian for what the parser refused in a command line arranged as above.
[[nodiscard]] std::string parseErrorMessage(const CLI::ParseError& error);

}  // namespace zelmora::cli
