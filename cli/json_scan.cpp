#include "cli/json_scan.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zelmora::cli {
namespace {

// The bytes are read 64 at a time, as one bit each in these masks.
constexpr std::size_t kWord = 64;

struct Masks {
  std::uint64_t quote = 0;
  std::uint64_t open = 0;   // "[" "{"
  std::uint64_t close = 0;  // "]" "}"
  bool backslash = false;   // the bytes hold one
};

// The masks of count <= kWord bytes, the bits past them clear.
Masks bytewiseMasks(const char* bytes, std::size_t count) {
  Masks masks;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    switch (bytes[i]) {
      case '"':
        masks.quote |= bit;
        break;
      case '\\':
        masks.backslash = true;
        break;
      case '[':
      case '{':
        masks.open |= bit;
        break;
      case ']':
      case '}':
        masks.close |= bit;
        break;
      default:
        break;
    }
  }
  return masks;
}

Masks wordMasks(const char* bytes) {
#if defined(__SSE2__)
  Masks masks;
  // "[" and "]" are "{" and "}" without the 0x20 bit, which no other byte that has it lacks.
  const __m128i lower = _mm_set1_epi8(0x20);
  __m128i backslashes = _mm_setzero_si128();
  for (int i = 0; i < 4; ++i) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * i));
    const __m128i folded = _mm_or_si128(chunk, lower);
    const auto bits = [i](__m128i equal) {
      return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(equal))} << (16 * i);
    };
    masks.quote |= bits(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('"')));
    masks.open |= bits(_mm_cmpeq_epi8(folded, _mm_set1_epi8('{')));
    masks.close |= bits(_mm_cmpeq_epi8(folded, _mm_set1_epi8('}')));
    backslashes = _mm_or_si128(backslashes, _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\\')));
  }
  masks.backslash = _mm_movemask_epi8(backslashes) != 0;
  return masks;
#else
  return bytewiseMasks(bytes, kWord);
#endif
}

// The commas of count <= kWord bytes.
std::uint64_t commaMask(const char* bytes, std::size_t count) {
  std::uint64_t commas = 0;
  for (std::size_t i = 0; i < count; ++i) {
    commas |= static_cast<std::uint64_t>(bytes[i] == ',') << i;
  }
  return commas;
}

// The bits set in bits; std::popcount is a library call where the processor's instruction may
// not be assumed.
int countBits(std::uint64_t bits) {
  bits -= (bits >> 1) & 0x5555555555555555;
  bits = (bits & 0x3333333333333333) + ((bits >> 2) & 0x3333333333333333);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0F;
  return static_cast<int>((bits * 0x0101010101010101) >> 56);
}

// Bit i set when an odd number of bits 0..i of quotes is: inside a text in quotes, its opening
// quote included, its closing one not.
std::uint64_t insideQuotes(std::uint64_t quotes) {
  for (int shift = 1; shift < 64; shift *= 2) {
    quotes ^= quotes << shift;
  }
  return quotes;
}

}  // namespace

ValueEnd JsonScan::next(std::string_view bytes, bool atEnd, bool commas) {
  for (;;) {
    const std::size_t count = std::min(kWord, bytes.size() - m_at);
    if (count < kWord && !atEnd) {
      return {ValueEnd::Kind::Incomplete, m_at};
    }
    if (count == 0) {
      return inputEnd(bytes.size());
    }
    // An escape makes a quote no quote; escapes are rare enough to be read byte by byte.
    const Masks masks =
        count == kWord ? wordMasks(bytes.data() + m_at) : bytewiseMasks(bytes.data() + m_at, count);
    const ValueEnd end = masks.backslash || m_escaped
                             ? bytewise(bytes, count, commas)
                             : wordwise(bytes, count, commas, masks.quote, masks.open, masks.close);
    if (end.kind != ValueEnd::Kind::Incomplete) {
      return end;
    }
    m_at += count;
    if (count < kWord) {
      return inputEnd(bytes.size());
    }
    if (m_inString && m_at - m_stringStart - 1 > m_longestString) {
      return {ValueEnd::Kind::LongString, m_stringStart};
    }
  }
}

ValueEnd JsonScan::wordwise(std::string_view bytes, std::size_t count, bool commas,
                            std::uint64_t quotes, std::uint64_t opens, std::uint64_t closes) {
  const std::uint64_t inside = insideQuotes(quotes) ^ (m_inString ? ~std::uint64_t{0} : 0);
  if (m_inString && quotes != 0) {
    const std::size_t closing = m_at + static_cast<std::size_t>(std::countr_zero(quotes));
    if (closing - m_stringStart - 1 > m_longestString) {
      return {ValueEnd::Kind::LongString, m_stringStart};
    }
  }
  const bool endsInside = ((inside >> (count - 1)) & 1) != 0;
  if (endsInside && quotes != 0) {
    m_stringStart = m_at + static_cast<std::size_t>(63 - std::countl_zero(quotes));
  }
  m_inString = endsInside;

  opens &= ~inside;
  closes &= ~inside;
  const int closeCount = countBits(closes);
  // The least depth the word can reach; the scan only ends where the depth is 0 before a byte.
  const int least = m_depth - closeCount;
  if (least > 0 || (least == 0 && !commas)) {
    m_depth = least + countBits(opens);
    return {ValueEnd::Kind::Incomplete, m_at};
  }
  const std::uint64_t separators = commas ? commaMask(bytes.data() + m_at, count) & ~inside : 0;
  for (std::uint64_t left = opens | closes | separators; left != 0; left &= left - 1) {
    const int bit = std::countr_zero(left);
    if (((opens >> bit) & 1) != 0) {
      ++m_depth;
    } else if (m_depth == 0) {
      return {ValueEnd::Kind::Ended, m_at + static_cast<std::size_t>(bit)};
    } else if (((closes >> bit) & 1) != 0) {
      --m_depth;
    }
  }
  return {ValueEnd::Kind::Incomplete, m_at};
}

ValueEnd JsonScan::bytewise(std::string_view bytes, std::size_t count, bool commas) {
  for (std::size_t i = m_at; i < m_at + count; ++i) {
    const char c = bytes[i];
    if (m_inString) {
      if (m_escaped) {
        m_escaped = false;
      } else if (c == '\\') {
        m_escaped = true;
      } else if (c == '"') {
        m_inString = false;
        if (i - m_stringStart - 1 > m_longestString) {
          return {ValueEnd::Kind::LongString, m_stringStart};
        }
      }
      continue;
    }
    switch (c) {
      case '"':
        m_inString = true;
        m_stringStart = i;
        break;
      case '[':
      case '{':
        ++m_depth;
        break;
      case ']':
      case '}':
        if (m_depth == 0) {
          return {ValueEnd::Kind::Ended, i};
        }
        --m_depth;
        break;
      case ',':
        if (m_depth == 0 && commas) {
          return {ValueEnd::Kind::Ended, i};
        }
        break;
      default:
        break;
    }
  }
  return {ValueEnd::Kind::Incomplete, m_at};
}

// The end of the input ends the scan, unless a text in quotes left open there is too long.
ValueEnd JsonScan::inputEnd(std::size_t size) const {
  if (m_inString && size - m_stringStart - 1 > m_longestString) {
    return {ValueEnd::Kind::LongString, m_stringStart};
  }
  return {ValueEnd::Kind::Ended, size};
}

ValueEnd findValueEnd(std::string_view bytes, std::size_t from, bool atEnd,
                      const ValueLimits& limits) {
  JsonScan scan(from, limits.longestString);
  const ValueEnd end = scan.next(bytes, atEnd, true);
  const std::size_t reached = end.kind == ValueEnd::Kind::Ended ? end.at : scan.at();
  if (end.kind != ValueEnd::Kind::LongString && reached - from > limits.longestValue) {
    return {ValueEnd::Kind::TooLong, from};
  }
  return end;
}

ValueEnd findStringEnd(std::string_view bytes, std::size_t from, bool atEnd,
                       std::size_t longestString) {
  bool escaped = false;
  for (std::size_t i = from + 1; i < bytes.size(); ++i) {
    if (i - from - 1 > longestString) {
      return {ValueEnd::Kind::LongString, from};
    }
    if (escaped) {
      escaped = false;
    } else if (bytes[i] == '\\') {
      escaped = true;
    } else if (bytes[i] == '"') {
      return {ValueEnd::Kind::Ended, i + 1};
    }
  }
  return atEnd ? ValueEnd{ValueEnd::Kind::Ended, bytes.size()}
               : ValueEnd{ValueEnd::Kind::Incomplete, bytes.size()};
}

std::size_t firstInvalidUtf8(std::string_view bytes) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const auto continues = [&](std::size_t i) {
    return i < bytes.size() && (byte(i) & 0xC0) == 0x80;
  };
  std::size_t i = 0;
  while (i < bytes.size()) {
    // Text in ASCII, eight bytes at a time.
    std::uint64_t eight = 0;
    if (bytes.size() - i >= sizeof eight) {
      std::memcpy(&eight, bytes.data() + i, sizeof eight);
      if ((eight & 0x8080808080808080) == 0) {
        i += sizeof eight;
        continue;
      }
    }
    const unsigned lead = byte(i);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // The second byte's range depends on the first (no overlong form, no surrogate, nothing
    // past U+10FFFF); the others are any continuation byte.
    std::size_t length = 0;
    unsigned low = 0x80;
    unsigned high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      low = lead == 0xE0 ? 0xA0 : 0x80;
      high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      low = lead == 0xF0 ? 0x90 : 0x80;
      high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
      return i;
    }
    if (i + 1 >= bytes.size() || byte(i + 1) < low || byte(i + 1) > high) {
      return i;
    }
    for (std::size_t next = 2; next < length; ++next) {
      if (!continues(i + next)) {
        return i;
      }
    }
    i += length;
  }
  return bytes.size();
}

}  // namespace zelmora::cli
