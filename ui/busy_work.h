// A long piece of work that runs inside one of the window's events, such as a coordinate search
// pass over a large or damaged file. While it lives: a busy cursor; at each step the window's
// pending events are handled, so it repaints and hears a close; and the user's clicks and keys
// on the window are dropped, not queued, so they start nothing inside the work or after it.
#pragma once

#include <QObject>

class QWidget;

namespace zelmora {

class Toolkit;

// Thrown by BusyWork::step once stop() has been called; the work ends where it stands.
class WorkStopped {};

class BusyWork : public QObject {
 public:
  BusyWork(QWidget& window, Toolkit& toolkit);
  ~BusyWork() override;
  BusyWork(const BusyWork&) = delete;
  BusyWork& operator=(const BusyWork&) = delete;

  // Handles the pending events. Throws WorkStopped when stop() was called, during them or before.
  void step();
  // Asks the work to end at its next step.
  void stop() noexcept { m_stopped = true; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget& m_window;
  Toolkit& m_toolkit;
  bool m_stopped = false;
};

}  // namespace zelmora
