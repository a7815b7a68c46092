// Text from outside the file's code page (paths, system messages) made safe for JSON output.
#pragma once

#include <string>
#include <string_view>

namespace zelmora::cli {

// The bytes unchanged where they are well-formed UTF-8; each byte that does not begin or continue
// a well-formed sequence (an overlong form, a surrogate, a code point past U+10FFFF, a cut
// sequence) becomes U+FFFD.
[[nodiscard]] std::string repairUtf8(std::string_view bytes);

}  // namespace zelmora::cli
