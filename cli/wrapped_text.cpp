/*
 * Breaks text into lines at spaces and newlines. wrapParagraphs treats each line of its input as a
 * paragraph and hands it to wrapLines, unless it starts with a space.
 */
#include "cli/wrapped_text.h"

#include <algorithm>

namespace zelmora::cli {

std::size_t textWidth(std::string_view utf8) {
  return static_cast<std::size_t>(std::ranges::count_if(
      utf8, [](char c) { return (static_cast<unsigned char>(c) & 0xC0u) != 0x80u; }));
}

std::vector<std::string> wrapLines(std::string_view paragraph, std::size_t room) {
  std::vector<std::string> lines(1);
  std::size_t used = 0;
  std::size_t start = 0;
  while (start <= paragraph.size()) {
    const std::size_t end = std::min(paragraph.find(' ', start), paragraph.size());
    const std::string_view word = paragraph.substr(start, end - start);
    // Steps over the space, or past the end after the last word, which stops the loop.
    // Neighbouring spaces give empty words that are skipped, so a run of them shrinks to one.
    start = end + 1;
    if (word.empty()) {
      continue;
    }
    const std::size_t width = textWidth(word);
    // The 1 is the joining space: with room 10 and used 6, a word of 3 still fits and one of 4
    // opens a new line. Testing used first keeps an overlong word from leaving an empty line
    // before it.
    if (used > 0 && used + 1 + width > room) {
      lines.emplace_back();
      used = 0;
    }
    if (used > 0) {
      lines.back() += ' ';
      ++used;
    }
    lines.back() += word;
    used += width;
  }
  return lines;
}

std::string wrapParagraphs(std::string_view text, std::size_t width) {
  std::string wrapped;
  std::size_t start = 0;
  // An empty line inside the text is kept, while a newline at the very end adds no further line.
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    if (line.starts_with(' ')) {
      wrapped += line;
      wrapped += '\n';
    } else {
      for (const std::string& part : wrapLines(line, width)) {
        wrapped += part + '\n';
      }
    }
    start = end + 1;
  }
  return wrapped;
}

}  // namespace zelmora::cli
