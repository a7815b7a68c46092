// Help texts broken into lines that fit the terminal, counted in characters (UTF-8 code points)
// so that Russian text fits as Latin does.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zelmora::cli {

// Terminal columns of a UTF-8 text, one per code point.
[[nodiscard]] std::size_t textWidth(std::string_view utf8);

// One paragraph's lines of at most room characters, broken at spaces; a word longer than room
// stands on a line of its own. Never an empty list, so an empty text is one empty line.
[[nodiscard]] std::vector<std::string> wrapLines(std::string_view paragraph, std::size_t room);

// Every line of text wrapped to width, except lines that start with a space (examples and other
// lines laid out by hand), which stay as they are.
[[nodiscard]] std::string wrapParagraphs(std::string_view text, std::size_t width);

}  // namespace zelmora::cli
