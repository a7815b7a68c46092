#include "batch/apply/json_scan.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace zelmora {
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

// The commas of count <= kWord bytes.
std::uint64_t commaMask(const char* bytes, std::size_t count) {
  std::uint64_t commas = 0;
  for (std::size_t i = 0; i < count; ++i) {
    commas |= static_cast<std::uint64_t>(bytes[i] == ',') << i;
  }
  return commas;
}

// A word's masks, the bits set in a mask, and the bytes inside quotes, on any processor: std::
// popcount is a library call where the processor's instruction may not be assumed. The last
// bytes of an input are always read this way, so every processor's tests read it.
struct AnyWords {
  static Masks masks(const char* bytes) { return bytewiseMasks(bytes, kWord); }
  static int count(std::uint64_t bits) {
    bits -= (bits >> 1) & 0x5555555555555555;
    bits = (bits & 0x3333333333333333) + ((bits >> 2) & 0x3333333333333333);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0F;
    return static_cast<int>((bits * 0x0101010101010101) >> 56);
  }
  // Bit i set when an odd number of bits 0..i of quotes is: inside a text in quotes, its
  // opening quote included, its closing one not.
  static std::uint64_t inside(std::uint64_t quotes) {
    for (int shift = 1; shift < 64; shift *= 2) {
      quotes ^= quotes << shift;
    }
    return quotes;
  }
};

#if defined(__x86_64__)
// The same on the x86-64 processors that have AVX2 (nearly all in use): the word in two halves,
// the processor's own count, and the bytes inside quotes by a carry-less multiplication.
#define ZELMORA_FAST_WORDS __attribute__((target("avx2,popcnt,pclmul")))
struct FastWords {
  ZELMORA_FAST_WORDS static Masks masks(const char* bytes) {
    Masks masks;
    const __m256i lower = _mm256_set1_epi8(0x20);
    __m256i backslashes = _mm256_setzero_si256();
    for (int i = 0; i < 2; ++i) {
      const __m256i half = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32 * i));
      const __m256i folded = _mm256_or_si256(half, lower);
      const auto bits = [i](__m256i equal) ZELMORA_FAST_WORDS {
        return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(equal))} << (32 * i);
      };
      masks.quote |= bits(_mm256_cmpeq_epi8(half, _mm256_set1_epi8('"')));
      masks.open |= bits(_mm256_cmpeq_epi8(folded, _mm256_set1_epi8('{')));
      masks.close |= bits(_mm256_cmpeq_epi8(folded, _mm256_set1_epi8('}')));
      backslashes = _mm256_or_si256(backslashes, _mm256_cmpeq_epi8(half, _mm256_set1_epi8('\\')));
    }
    masks.backslash = _mm256_movemask_epi8(backslashes) != 0;
    return masks;
  }
  ZELMORA_FAST_WORDS static int count(std::uint64_t bits) { return std::popcount(bits); }
  ZELMORA_FAST_WORDS static std::uint64_t inside(std::uint64_t quotes) {
    const __m128i product = _mm_clmulepi64_si128(_mm_set_epi64x(0, static_cast<long long>(quotes)),
                                                 _mm_set1_epi8(-1), 0);
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(product));
  }
};

bool hasFastWords() {
  static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") &&
                          __builtin_cpu_supports("pclmul");
  return has;
}
#endif

// The end of the input ends the scan, unless a text in quotes left open there is too long.
ValueEnd inputEnd(const JsonScan::State& scan, std::size_t size) {
  if (scan.inString && size - scan.stringStart - 1 > scan.longestString) {
    return {ValueEnd::Kind::LongString, scan.stringStart};
  }
  return {ValueEnd::Kind::Ended, size};
}

// Reads count bytes at scan.at, escapes and all; Incomplete when the scan goes on past them.
ValueEnd bytewise(JsonScan::State& scan, std::string_view bytes, std::size_t count, bool commas) {
  for (std::size_t i = scan.at; i < scan.at + count; ++i) {
    const char c = bytes[i];
    if (scan.inString) {
      if (scan.escaped) {
        scan.escaped = false;
      } else if (c == '\\') {
        scan.escaped = true;
      } else if (c == '"') {
        scan.inString = false;
        if (i - scan.stringStart - 1 > scan.longestString) {
          return {ValueEnd::Kind::LongString, scan.stringStart};
        }
      }
      continue;
    }
    switch (c) {
      case '"':
        scan.inString = true;
        scan.stringStart = i;
        break;
      case '[':
      case '{':
        ++scan.depth;
        break;
      case ']':
      case '}':
        if (scan.depth == 0) {
          return {ValueEnd::Kind::Ended, i};
        }
        --scan.depth;
        break;
      case ',':
        if (scan.depth == 0 && commas) {
          return {ValueEnd::Kind::Ended, i};
        }
        break;
      default:
        break;
    }
  }
  return {ValueEnd::Kind::Incomplete, scan.at};
}

// Reads count bytes at scan.at, which hold no escape, by their masks.
template <typename Words>
[[gnu::always_inline]] inline ValueEnd wordwise(JsonScan::State& scan, std::string_view bytes,
                                                std::size_t count, bool commas,
                                                const Masks& masks) {
  // Branches here would go either way from word to word: the common way has none.
  const std::uint64_t quotes = masks.quote;
  const std::uint64_t inside = Words::inside(quotes) ^ (0 - std::uint64_t{scan.inString});
  // A text open before the word that closes in it, at its first quote. The bits or-ed in spare
  // the zero case its branch; where they count, a quote is there.
  const std::size_t closing =
      scan.at + static_cast<std::size_t>(std::countr_zero(quotes | std::uint64_t{1} << 63));
  if (scan.inString & (quotes != 0) & (closing - scan.stringStart - 1 > scan.longestString)) {
    return {ValueEnd::Kind::LongString, scan.stringStart};
  }
  const bool endsInside = ((inside >> (count - 1)) & 1) != 0;
  const std::size_t lastQuote =
      scan.at + static_cast<std::size_t>(63 - std::countl_zero(quotes | 1));
  scan.stringStart = (endsInside & (quotes != 0)) ? lastQuote : scan.stringStart;
  scan.inString = endsInside;

  const std::uint64_t opens = masks.open & ~inside;
  const std::uint64_t closes = masks.close & ~inside;
  const int closeCount = Words::count(closes);
  // The least depth the word can reach; the scan only ends where the depth is 0 before a byte.
  const int least = scan.depth - closeCount;
  if (least > 0 || (least == 0 && !commas)) {
    scan.depth = least + Words::count(opens);
    return {ValueEnd::Kind::Incomplete, scan.at};
  }
  const std::uint64_t separators = commas ? commaMask(bytes.data() + scan.at, count) & ~inside : 0;
  for (std::uint64_t left = opens | closes | separators; left != 0; left &= left - 1) {
    const int bit = std::countr_zero(left);
    if (((opens >> bit) & 1) != 0) {
      ++scan.depth;
    } else if (scan.depth == 0) {
      return {ValueEnd::Kind::Ended, scan.at + static_cast<std::size_t>(bit)};
    } else if (((closes >> bit) & 1) != 0) {
      --scan.depth;
    }
  }
  return {ValueEnd::Kind::Incomplete, scan.at};
}

template <typename Words>
[[gnu::always_inline]] inline ValueEnd scanWords(JsonScan::State& state, std::string_view bytes,
                                                 bool atEnd, bool commas) {
  // A copy the loop keeps in registers.
  JsonScan::State scan = state;
  const auto stop = [&](ValueEnd end) {
    state = scan;
    return end;
  };
  // An escape makes a quote no quote; escapes are rare enough to be read byte by byte.
  while (bytes.size() - scan.at >= kWord) {
    const Masks masks = Words::masks(bytes.data() + scan.at);
    const ValueEnd end = masks.backslash || scan.escaped
                             ? bytewise(scan, bytes, kWord, commas)
                             : wordwise<Words>(scan, bytes, kWord, commas, masks);
    if (end.kind != ValueEnd::Kind::Incomplete) {
      return stop(end);
    }
    scan.at += kWord;
    if (scan.inString & (scan.at - scan.stringStart - 1 > scan.longestString)) {
      return stop({ValueEnd::Kind::LongString, scan.stringStart});
    }
  }
  if (!atEnd) {
    return stop({ValueEnd::Kind::Incomplete, scan.at});
  }
  const std::size_t count = bytes.size() - scan.at;
  if (count > 0) {
    const Masks masks = bytewiseMasks(bytes.data() + scan.at, count);
    const ValueEnd end = masks.backslash || scan.escaped
                             ? bytewise(scan, bytes, count, commas)
                             : wordwise<AnyWords>(scan, bytes, count, commas, masks);
    if (end.kind != ValueEnd::Kind::Incomplete) {
      return stop(end);
    }
    scan.at += count;
  }
  return stop(inputEnd(scan, bytes.size()));
}

#if defined(__x86_64__)
ZELMORA_FAST_WORDS ValueEnd scanFastWords(JsonScan::State& scan, std::string_view bytes, bool atEnd,
                                          bool commas) {
  return scanWords<FastWords>(scan, bytes, atEnd, commas);
}
#endif

}  // namespace

ValueEnd JsonScan::next(std::string_view bytes, bool atEnd, bool commas) {
#if defined(__x86_64__)
  if (hasFastWords()) {
    return scanFastWords(m_state, bytes, atEnd, commas);
  }
#endif
  return scanWords<AnyWords>(m_state, bytes, atEnd, commas);
}

ValueEnd findValueEnd(std::string_view bytes, std::size_t from, bool atEnd,
                      const ValueLimits& limits) {
  JsonScan scan(from, limits.longestString);
  const ValueEnd end = scan.next(bytes, atEnd, true);
  const std::size_t reached = end.kind == ValueEnd::Kind::Ended ? end.at : scan.at();
  if (end.kind != ValueEnd::Kind::LongString && reached - from > limits.longestValue) {
    return {ValueEnd::Kind::TooLong, reached};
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

}  // namespace zelmora
