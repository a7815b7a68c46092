// A text of the user's input as a message quotes it.
#pragma once

#include <string>
#include <string_view>

namespace zelmora {

// «text», or its first kQuotedCharacters characters and «…» when it is longer, so that a long
// input is not echoed whole. Characters are counted as UTF-8; a cut never splits one. A control
// byte (below 0x20, 0x7F) is written "\xHH", as export writes it in a name, so that a quoted
// text never splits a message's line.
inline constexpr std::size_t kQuotedCharacters = 60;
[[nodiscard]] std::string quotedText(std::string_view text);

}  // namespace zelmora
