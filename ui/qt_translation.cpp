#include "ui/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace zelmora {

namespace {

// Qt's Russian translation leaves the OK of its message boxes in Latin letters, its own boxes
// included, such as the file dialog's "Файл не найден". Installed after it, this one is asked
// first and answers that one text alone.
class CyrillicOk : public QTranslator {
 public:
  using QTranslator::QTranslator;

  [[nodiscard]] bool isEmpty() const override { return false; }
  [[nodiscard]] QString translate(const char* context, const char* sourceText,
                                  const char* /*disambiguation*/, int /*n*/) const override {
    if (qstrcmp(context, "QPlatformTheme") == 0 && qstrcmp(sourceText, "OK") == 0) {
      return QStringLiteral("ОК");
    }
    return {};
  }
};

}  // namespace

void installQtTranslation(QCoreApplication& application) {
  auto translator = std::make_unique<QTranslator>();
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (translator->load(QStringLiteral("qtbase_ru"), folder)) {
    translator->setParent(&application);
    QCoreApplication::installTranslator(translator.release());
  } else {
    qWarning("Перевод Qt qtbase_ru не найден в %s: диалоги будут на английском",
             qUtf8Printable(folder));
  }
  QCoreApplication::installTranslator(new CyrillicOk(&application));
}

}  // namespace zelmora
