// A text of the user's input as a message quotes it.
#pragma once

#include <string>
#include <string_view>

namespace zelmora {

// «text», or its first kQuotedCharacters characters and «…» when it is longer, so that a long
// input is not echoed whole. Characters are counted as UTF-8; a cut never splits one.
inline constexpr std::size_t kQuotedCharacters = 60;
[[nodiscard]] std::string quotedText(std::string_view text);

}  // namespace zelmora
