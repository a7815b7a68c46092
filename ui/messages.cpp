/*
 * Composes the Russian failure texts as UTF-8 strings and leaves showing them to the caller. The
 * messages about a CacheError name what failed and the file, then give the cause worded by
 * cacheErrorReason; those for opening, saving and searching end with the state the user is left
 * in. The small helpers at the top supply the shared pieces and their line breaks.
 */
#include "ui/messages.h"

#include <libintl.h>

#include <QByteArray>
#include <QFile>
#include <clocale>
#include <string>

namespace zelmora {

namespace {

// QtToolkit::showMessage turns this into a line feed before display.
constexpr std::string_view kBreak = "\r";

// Begins with a space so that it can directly follow a word: offset 4096 gives " (смещение 4096)".
// With no offset it adds nothing, while an offset of 0 is still printed.
std::string atOffset(const CacheError& error) {
  if (!error.where()) {
    return "";
  }
  return " (смещение " + std::to_string(*error.where()) + ")";
}

// The model's own message is technical; the user reads the reason alone.
std::string details(const CacheError& error) {
  // Brings its own leading break but no trailing one, so a caller that adds another line must add
  // the break.
  return std::string(kBreak) + "Причина: " + cacheErrorReason(error);
}

// Only the Values step uses what, which must be in the genitive to fit the sentence.
std::string readStepText(ReadStep step, std::string_view what) {
  switch (step) {
    case ReadStep::Open:
      return "Не удалось открыть файл для чтения.";
    case ReadStep::Values:
      return "Не удалось прочитать значения " + std::string(what) + ".";
    case ReadStep::Listing:
      return "Не удалось прочитать список объектов части.";
  }
  return "";
}

// subject is the nominative that labels the name ("Часть"), what the genitive for the first
// sentence ("части").
std::string readFailed(ReadStep step, std::string_view subject, std::string_view what,
                       std::string_view name, std::string_view path, const CacheError& error) {
  return readStepText(step, what) + std::string(kBreak) + std::string(subject) + ": «" +
         std::string(name) + "»" + std::string(kBreak) + "Файл: " + std::string(path) +
         details(error);
}

}  // namespace

std::string pathForDisplay(const std::string& path) {
  // Bytes that cannot be decoded are replaced, so the result is for reading and may no longer open
  // the file.
  return QFile::decodeName(QByteArray::fromStdString(path)).toStdString();
}

// The reason starts in lower case because it follows "Причина: ", and it brings its own full stop.
std::string cacheErrorReason(const CacheError& error) {
  const std::string& system = error.reason();
  switch (error.kind()) {
    case CacheErrorKind::CannotOpen:
      // The system's words, when present, replace the general list of possible causes.
      if (!system.empty()) {
        return "файл не открывается: " + system + ".";
      }
      return "файл не открывается: его нет, к нему нет доступа или это не обычный файл.";
    case CacheErrorKind::NegativeOffset:
      return "поле размера указывает за начало файла" + atOffset(error) + ".";
    case CacheErrorKind::OffsetOverflow:
      return "смещение выходит за первые 2 ГБ файла" + atOffset(error) + ".";
    case CacheErrorKind::IoError:
      return "система отказала в чтении или записи" + atOffset(error) +
             (system.empty() ? "" : ": " + system) + ".";
    case CacheErrorKind::NegativeNameLength:
      return "отрицательная длина имени" + atOffset(error) + ".";
    case CacheErrorKind::CapacityExceeded:
      return "записей больше, чем помещается в список.";
    case CacheErrorKind::RecordPastEnd:
      return "запись лежит за концом файла" + atOffset(error) + ".";
  }
  return "неизвестная ошибка.";
}

void useSystemMessageLanguage() {
  // The empty name takes the language from the environment; this call changes the message category
  // alone, not number formats.
  std::setlocale(LC_MESSAGES, "");
  // The system's error texts belong to the "libc" domain and would otherwise come in the locale's
  // own encoding, which could not be mixed with the UTF-8 here.
  bind_textdomain_codeset("libc", "UTF-8");
}

std::string openFailed(std::string_view path, const CacheError& error,
                       std::string_view openBefore) {
  const std::string message = "Не удалось открыть файл." + std::string(kBreak) +
                              "Файл: " + std::string(path) + details(error) + std::string(kBreak);
  if (openBefore.empty()) {
    return message + "Ни один файл не открыт.";
  }
  return message + "Открытым остаётся прежний файл: " + std::string(openBefore) + ".";
}

std::string partReadFailed(ReadStep step, std::string_view partName, std::string_view path,
                           const CacheError& error) {
  return readFailed(step, "Часть", "части", partName, path, error);
}

std::string objectReadFailed(ReadStep step, std::string_view objectName, std::string_view path,
                             const CacheError& error) {
  return readFailed(step, "Объект", "объекта", objectName, path, error);
}

std::string textNotConverted(std::string_view box, std::string_view text, bool nothingSaved) {
  // Only a text of no characters counts as empty; a single space takes the second wording.
  std::string message = text.empty()
                            ? "Поле " + std::string(box) + " пустое, а в нём должно быть число."
                            : "Текст «" + std::string(text) + "» в поле " + std::string(box) +
                                  " не является числом или выходит за пределы допустимых значений.";
  message += kBreak;
  // The boxes are saved in order, so a failure at a later box leaves the earlier values already in
  // the file.
  if (nothingSaved) {
    return message + "Ничего не сохранено.";
  }
  return message + "Поля до него сохранены в файл; это поле и следующие не сохранены.";
}

std::string saveFailed(std::string_view path, const CacheError& error) {
  std::string message = "Не удалось сохранить изменения в файл." + std::string(kBreak) +
                        "Файл: " + std::string(path) + details(error) + std::string(kBreak);
  // These two kinds are reported as failures before the first write; any other kind may have
  // struck midway, so the text warns of values already written.
  if (error.kind() == CacheErrorKind::CannotOpen || error.kind() == CacheErrorKind::RecordPastEnd) {
    return message + "Ничего не сохранено.";
  }
  return message + "Значения, записанные до ошибки, остались в файле.";
}

std::string searchFailed(std::string_view path, const CacheError& error) {
  // Every kind but CannotOpen is worded as a search that had begun and was broken off.
  const std::string_view what = error.kind() == CacheErrorKind::CannotOpen
                                    ? "Не удалось открыть файл для поиска."
                                    : "Поиск прерван: не удалось прочитать файл.";
  return std::string(what) + std::string(kBreak) + "Файл: " + std::string(path) +
         std::string(kBreak) + "Причина: " + cacheErrorReason(error) + std::string(kBreak) +
         "Следующий поиск начнётся с того же места.";
}

// Takes no CacheError, so the message has neither a file line nor a cause line.
std::string coordinateOutOfRange(Axis axis) {
  return "Координата " + std::string(axisName(axis)) +
         " вне допустимого диапазона: с погрешностью она не помещается в число одинарной "
         "точности." +
         std::string(kBreak) + "Поиск не выполнен.";
}

}  // namespace zelmora
