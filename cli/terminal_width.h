// How wide the help may be: the terminal's width, as a pager or a shell tells it.
#pragma once

#include <cstddef>

namespace zelmora::cli {

inline constexpr std::size_t kDefaultWidth = 80;

// COLUMNS when it is a positive number, else the width of the terminal on stdout, else
// kDefaultWidth (stdout is a file or a pipe). Never less than 40, so that the columns of the
// help still have room.
[[nodiscard]] std::size_t terminalWidth();

}  // namespace zelmora::cli
