/*
 * Splits an address at its first slash, reads each side as an index, and joins the indexes again
 * for output; one bad side rejects the whole address.
 */
#include "cli/apply_address.h"

#include <algorithm>
#include <charconv>

namespace zelmora::cli {

std::optional<std::int32_t> readIndex(std::string_view text) {
  // from_chars alone would accept a leading minus, so the digits are checked first.
  if (text.empty() ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::int32_t index = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
  // Digits can still overflow: 2147483648 passes the check above and fails here.
  if (error != std::errc{} || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return index;
}

std::optional<RecordAddress> readAddress(std::string_view text) {
  const std::size_t slash = text.find('/');
  const std::optional<std::int32_t> part = readIndex(text.substr(0, slash));
  if (!part) {
    return std::nullopt;
  }
  if (slash == std::string_view::npos) {
    return RecordAddress{*part, std::nullopt};
  }
  // A second slash stays in this half, so 1/2/3 fails on 2/3.
  const std::optional<std::int32_t> object = readIndex(text.substr(slash + 1));
  if (!object) {
    return std::nullopt;
  }
  return RecordAddress{*part, object};
}

std::string addressText(std::int32_t part, std::optional<std::int32_t> object) {
  return object ? std::to_string(part) + "/" + std::to_string(*object) : std::to_string(part);
}

}  // namespace zelmora::cli
