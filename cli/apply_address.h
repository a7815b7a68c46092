// The addresses apply reads: "P" names part P, "P/J" object J of part P, decimal digits only.
// A stand-in, private to apply, for the command line's own address reading.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelmora::cli {

struct RecordAddress {
  std::int32_t part = 0;
  std::optional<std::int32_t> object;
};

// The index of a text of decimal digits only (no sign, prefix or blank, not empty) that fits
// an int32; nullopt for anything else.
[[nodiscard]] std::optional<std::int32_t> readIndex(std::string_view text);
// "P" or "P/J", each index as readIndex reads it; nullopt for anything else.
[[nodiscard]] std::optional<RecordAddress> readAddress(std::string_view text);
[[nodiscard]] std::string addressText(std::int32_t part, std::optional<std::int32_t> object);

}  // namespace zelmora::cli
