// The addresses and indices the commands take: a part is "P", an object is "P/J" (object J of
// part P), every index written in decimal digits only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/value_blocks.h"

namespace zelmora {

struct Address {
  std::int32_t part = 0;
  std::optional<std::int32_t> object;
};

// The index a text of decimal digits names ("010" is 10). Throws InputError, with a message that
// names argumentName, for anything else: an empty text, a sign, a prefix, a blank, a number
// beyond 2^31 - 1.
[[nodiscard]] std::int32_t parseIndex(std::string_view text, std::string_view argumentName);

// The slot a text names in a block of kind: its number, as parseIndex reads it, or its column
// name as export writes it ("y", "v5", "size2_1"). A number past the block's slots is returned
// as it is, for the caller to refuse. Throws InputError naming argumentName for another text.
[[nodiscard]] int parseSlot(ValueBlockKind kind, std::string_view text,
                            std::string_view argumentName);

// "P" or "P/J", each index as parseIndex reads it; InputError naming argumentName otherwise.
[[nodiscard]] Address parseAddress(std::string_view text, std::string_view argumentName);

// "P" or "P/J".
[[nodiscard]] std::string addressText(const Address& address);

// The block an address names: an object's with J, a part's without.
[[nodiscard]] inline ValueBlockKind blockKind(const Address& address) {
  return address.object ? ValueBlockKind::Object : ValueBlockKind::Part;
}

}  // namespace zelmora
