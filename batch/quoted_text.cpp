/*
 * Quotes a text for a message by finding the cut first and escaping afterwards, so an escaped
 * control byte still counts as one character.
 */
#include "batch/quoted_text.h"

namespace zelmora {
namespace {

bool isControl(unsigned char byte) {
  return byte < 0x20 || byte == 0x7f;
}

void appendShown(std::string& out, std::string_view text) {
  constexpr const char* kHex = "0123456789abcdef";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (isControl(byte)) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
    } else {
      out += c;
    }
  }
}

}  // namespace

std::string quotedText(std::string_view text) {
  std::string quoted = "«";
  std::size_t characters = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    // A byte 10xxxxxx continues the character before it.
    if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && ++characters > kQuotedCharacters) {
      // Here at is the first byte of character 61, so the 60 before it stay whole: 60 two-byte
      // letters are cut at byte 120.
      appendShown(quoted, text.substr(0, at));
      return quoted + "…»";
    }
  }
  appendShown(quoted, text);
  return quoted + "»";
}

}  // namespace zelmora
