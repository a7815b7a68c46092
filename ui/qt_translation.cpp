#include "ui/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace zelmora {

void installQtTranslation(QCoreApplication& application) {
  auto translator = std::make_unique<QTranslator>();
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (!translator->load(QStringLiteral("qtbase_ru"), folder)) {
    qWarning("Перевод Qt qtbase_ru не найден в %s: диалоги будут на английском",
             qUtf8Printable(folder));
    return;
  }
  translator->setParent(&application);
  QCoreApplication::installTranslator(translator.release());
}

}  // namespace zelmora
