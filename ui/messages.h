// The window's Russian texts for what went wrong, in UTF-8 with carriage returns between lines.
#pragma once

#include <string>
#include <string_view>

#include "model/cache_error.h"

namespace zelmora {

// One line on the cause of a failure of the file model, with the offset where it has one.
[[nodiscard]] std::string cacheErrorReason(const CacheError& error);

enum class ReadStep { Open, Values, Listing };

// A part or object selection that could not show what was asked for.
[[nodiscard]] std::string partReadFailed(ReadStep step, std::string_view partName,
                                         std::string_view path, const CacheError& error);
[[nodiscard]] std::string objectReadFailed(ReadStep step, std::string_view objectName,
                                           std::string_view path, const CacheError& error);

// A save that stopped at a box whose text is no number. box names the box as the user sees it;
// nothingSaved tells whether it was the first box of the save.
[[nodiscard]] std::string textNotConverted(std::string_view box, std::string_view text,
                                           bool nothingSaved);
// A save that the file model ended.
[[nodiscard]] std::string saveFailed(std::string_view path, const CacheError& error);
// A save refused before its first write: another program has changed the file's layout.
inline constexpr std::string_view kLayoutChanged =
    "Файл изменён другой программой. Откройте его заново.";

}  // namespace zelmora
