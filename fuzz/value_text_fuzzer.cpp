// Feeds any text to the value conversions and checks the properties a save relies on.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "text/value_text.h"

namespace {

// The abort is what makes the fuzzer record the current input as a finding. Because this does not
// return, the callers may go on as if their check had held.
[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

// Compares bits rather than values: a NaN is unequal to itself and 0 equals -0, so == would reject
// a correct NaN and let a lost sign pass.
void checkRoundTrip(float value) {
  const std::string text = zelmora::formatValue(value);
  if (text.find('.') != std::string::npos) {
    broken("formatValue wrote a '.'");
  }
  const std::optional<float> back = zelmora::parseValue(zelmora::normalizeDecimal(text));
  if (!back || std::bit_cast<std::uint32_t>(*back) != std::bit_cast<std::uint32_t>(value)) {
    broken("formatValue does not read back to the same bits");
  }
}

void checkNormalizeDecimal(std::string_view text) {
  const std::string normal = zelmora::normalizeDecimal(text);
  // The length comes first, as the loop below indexes normal by the positions of text.
  if (normal.size() != text.size()) {
    broken("normalizeDecimal changed the length");
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    // "2.5.0" must become "2,5,0": each '.' is replaced, not just the first.
    if (normal[i] != (text[i] == '.' ? ',' : text[i])) {
      broken("normalizeDecimal changed something other than a '.'");
    }
  }
}

// Reading stops at the first character that cannot continue a number, so one appended after
// the text cannot change the number read.
void checkLeadingNumber(std::string_view text) {
  const double number = zelmora::leadingNumber(text);
  const double extended = zelmora::leadingNumber(std::string(text) + "#");
  if (std::bit_cast<std::uint64_t>(number) != std::bit_cast<std::uint64_t>(extended)) {
    broken("leadingNumber read past the number");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  checkNormalizeDecimal(text);
  checkLeadingNumber(text);
  // Parses the text as given and with its decimal marks normalized. An empty result is a valid
  // refusal and is skipped.
  for (const std::optional<float> value :
       {zelmora::parseValue(text), zelmora::parseValue(zelmora::normalizeDecimal(text))}) {
    if (value) {
      checkRoundTrip(*value);
    }
  }
  if (size >= 4) {
    std::uint32_t bits = 0;
    // Takes the first four bytes as a float too, to reach bit patterns that text rarely spells.
    // memcpy is needed as data may be unaligned.
    std::memcpy(&bits, data, sizeof bits);
    checkRoundTrip(std::bit_cast<float>(bits));
  }
  return 0;
}
