// The name column of exported tables, and what apply compares with it.
#pragma once

#include <string>
#include <string_view>

namespace zelmora {

// The record's name bytes as the window shows them (code page 1251 in UTF-8), except that a
// byte the window would not show as itself, a control byte (below 0x20, 0x7F), the undefined
// 0x98 or the backslash, is written "\xHH" (two lower-case hex digits). Every byte is kept, a
// zero byte and what follows it included, so two names are equal exactly when their texts are.
[[nodiscard]] std::string exportedName(std::string_view nameBytes);

// Whether text is exportedName(nameBytes), without making it: apply compares a name per row.
[[nodiscard]] bool isExportedName(std::string_view nameBytes, std::string_view text);

}  // namespace zelmora
