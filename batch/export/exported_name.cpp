/*
 * Writes a name as text and checks a text against a name through one shared table of 256 byte
 * texts, so the two directions cannot disagree.
 */
#include "batch/export/exported_name.h"

#include <array>

#include "model/display_name.h"

namespace zelmora {
namespace {

bool isEscaped(unsigned char byte) {
  return byte < 0x20 || byte == 0x7f || byte == 0x98 || byte == '\\';
}

// The text of every byte, made once from the window's own decoding.
const std::array<std::string, 256>& byteTexts() {
  // Built on the first call; C++ guards this initialisation, so threads formatting rows at once
  // share one finished table.
  static const std::array<std::string, 256> texts = [] {
    std::array<std::string, 256> made;
    constexpr const char* kHex = "0123456789abcdef";
    for (std::size_t byte = 0; byte < made.size(); ++byte) {
      if (isEscaped(static_cast<unsigned char>(byte))) {
        made[byte] = std::string("\\x") + kHex[byte >> 4] + kHex[byte & 0xf];
      } else {
        made[byte] = displayName(std::string(1, static_cast<char>(byte)));
      }
    }
    return made;
  }();
  return texts;
}

}  // namespace

std::string exportedName(std::string_view nameBytes) {
  const std::array<std::string, 256>& texts = byteTexts();
  std::string text;
  text.reserve(nameBytes.size());
  for (const char c : nameBytes) {
    // Without the cast, bytes from 0x80 up would index negatively where char is signed.
    text += texts[static_cast<unsigned char>(c)];
  }
  return text;
}

bool isExportedName(std::string_view nameBytes, std::string_view text) {
  const std::array<std::string, 256>& texts = byteTexts();
  for (const char c : nameBytes) {
    const std::string& byteText = texts[static_cast<unsigned char>(c)];
    if (!text.starts_with(byteText)) {
      return false;
    }
    text.remove_prefix(byteText.size());
  }
  // Text left over means more than the name spells, so a matching beginning is not enough.
  return text.empty();
}

}  // namespace zelmora
