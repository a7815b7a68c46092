#include "batch/quoted_text.h"

namespace zelmora {

std::string quotedText(std::string_view text) {
  std::size_t characters = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    // A byte 10xxxxxx continues the character before it.
    if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && ++characters > kQuotedCharacters) {
      return "«" + std::string(text.substr(0, at)) + "…»";
    }
  }
  return "«" + std::string(text) + "»";
}

}  // namespace zelmora
