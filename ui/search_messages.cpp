/*
 * Composes the two error texts of the coordinate search as UTF-8 lines joined by kBreak; showing
 * them is left to the caller.
 */
#include "ui/search_messages.h"

#include "ui/messages.h"

namespace zelmora {
namespace {

constexpr std::string_view kBreak = "\r";

}  // namespace

std::string searchFailed(std::string_view path, const CacheError& error) {
  // Only CannotOpen gets the first wording; every other kind, a newly added one included, is told
  // as a failed read.
  const std::string_view what = error.kind() == CacheErrorKind::CannotOpen
                                    ? "Не удалось открыть файл для поиска."
                                    : "Поиск прерван: не удалось прочитать файл.";
  // path goes in as it stands, so the caller must pass it in UTF-8.
  return std::string(what) + std::string(kBreak) + "Файл: " + std::string(path) +
         std::string(kBreak) + "Причина: " + cacheErrorReason(error) + std::string(kBreak) +
         "Следующий поиск начнётся с того же места.";
}

std::string coordinateOutOfRange(Axis axis) {
  return "Координата " + std::string(axisName(axis)) +
         " вне допустимого диапазона: с погрешностью она не помещается в число одинарной "
         "точности." +
         std::string(kBreak) + "Поиск не выполнен.";
}

}  // namespace zelmora
