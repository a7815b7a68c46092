// Qt's own Russian texts for its standard dialogs: the file dialog's labels and the buttons of
// message boxes. The window is always Russian, so they are loaded whatever the system locale.
#pragma once

class QCoreApplication;

namespace zelmora {

// Installs Qt's Russian translation (qtbase_ru from Qt's translations folder) into the
// application for its lifetime, and over it the OK of every message box in Cyrillic letters,
// "ОК". Without the file the dialogs stay English and a warning says so.
void installQtTranslation(QCoreApplication& application);

}  // namespace zelmora
