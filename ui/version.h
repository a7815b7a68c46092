// The editor's version, as its caption and `zelmora --version` show it.
#pragma once

namespace zelmora {

inline constexpr char kVersion[] = "1.1";

}  // namespace zelmora
