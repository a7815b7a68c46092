// The file fuzz-apply-edits applies its inputs to, and what an accepted batch may change in it.
#pragma once

#include <string>
#include <vector>

namespace zelmora::fuzz {

// Three parts of our builder's: two with objects (one name holds a quote, one a cp1251 letter),
// one without.
[[nodiscard]] std::string applyCacheBytes();
// One flag per byte of applyCacheBytes(): whether it lies in a value slot a save may write.
[[nodiscard]] std::vector<bool> writableBytes();

}  // namespace zelmora::fuzz
