#include "ui/busy_work.h"

#include <QApplication>
#include <QCursor>
#include <QInputEvent>
#include <QWidget>
#include <QWindow>

#include "ui/toolkit.h"

namespace zelmora {

namespace {

bool isUserInput(const QEvent& event) {
  // A shortcut comes from a key already dropped; its override query is answered by the filter.
  return dynamic_cast<const QInputEvent*>(&event) != nullptr || event.type() == QEvent::Shortcut;
}

}  // namespace

BusyWork::BusyWork(QWidget& window, Toolkit& toolkit) : m_window(window), m_toolkit(toolkit) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  qApp->installEventFilter(this);
}

BusyWork::~BusyWork() {
  qApp->removeEventFilter(this);
  QApplication::restoreOverrideCursor();
}

void BusyWork::step() {
  if (!m_stopped) {
    m_toolkit.handlePendingEvents();
  }
  if (m_stopped) {
    throw WorkStopped();
  }
}

bool BusyWork::eventFilter(QObject* watched, QEvent* event) {
  if (!isUserInput(*event)) {
    return false;
  }
  // Input to other windows, such as a message box the work shows, goes through.
  const auto* widget = qobject_cast<const QWidget*>(watched);
  const bool toWindow =
      widget != nullptr ? widget->window() == &m_window : watched == m_window.windowHandle();
  if (!toWindow) {
    return false;
  }
  // An accepted override keeps the key from being tried as a shortcut; the key is then dropped.
  event->accept();
  return true;
}

}  // namespace zelmora
