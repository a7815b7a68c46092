// The window's Russian texts for what went wrong, in UTF-8 with carriage returns between lines.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "actions/selection.h"
#include "model/cache_error.h"
#include "search/coordinate_search.h"

namespace zelmora {

// The title of every message box that reports a failure.
inline const QString kErrorTitle = QStringLiteral("Ошибка");

// A file's path as the user reads it: the bytes decoded as the file system encodes names.
[[nodiscard]] std::string pathForDisplay(const std::string& path);

// One line on the cause of a failure of the file model, with the offset where it has one and
// the system's own words where there are any.
[[nodiscard]] std::string cacheErrorReason(const CacheError& error);

// Makes the system's words for a failure come in the user's language and in UTF-8, as the
// messages show them. main() calls it once, after the application is made.
void useSystemMessageLanguage();

// The open flow could not load the file at path; the window still shows the file at openBefore,
// or no file when openBefore is empty.
[[nodiscard]] std::string openFailed(std::string_view path, const CacheError& error,
                                     std::string_view openBefore);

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

// The coordinate search could not open or read the file; the cursor stays where it was before
// the click.
[[nodiscard]] std::string searchFailed(std::string_view path, const CacheError& error);
// A bound of that axis does not fit in a single-precision value; nothing was searched.
[[nodiscard]] std::string coordinateOutOfRange(Axis axis);

}  // namespace zelmora
