/*
 * Takes the first usable width from the COLUMNS variable, the terminal on stdout and a fixed
 * default, then raises it to the least width.
 */
#include "cli/terminal_width.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string_view>

namespace zelmora::cli {
namespace {

constexpr std::size_t kLeastWidth = 40;

std::size_t givenWidth() {
  if (const char* columns = std::getenv("COLUMNS")) {
    const std::string_view text(columns);
    std::size_t width = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), width);
    // The whole text must be a number: "80x" stops from_chars before the end and "0" fails the
    // last test, so both go on to the terminal.
    if (error == std::errc{} && end == text.data() + text.size() && width > 0) {
      return width;
    }
  }
  winsize size{};
  if (::isatty(STDOUT_FILENO) == 1 && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 &&
      size.ws_col > 0) {
    return size.ws_col;
  }
  return kDefaultWidth;
}

}  // namespace

std::size_t terminalWidth() {
  return std::max(givenWidth(), kLeastWidth);
}

}  // namespace zelmora::cli
