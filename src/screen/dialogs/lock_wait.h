#pragma once

#include <chrono>

#include <QString>

#include "platform/kit/data/dataset_lock.h"

// The wait shown while a lock that another station holds is tried again (every record, file and
// append lock the windows take goes through it, as the datasets' default waiter; see
// InstallMessageBoxes).
//
// Every pause between two tries runs the event loop for its half second: windows repaint and
// timers fire throughout. A wait with no end (a time-out of 0), once it has lasted
// kLockWaitShownAfter, shows a small modal window with LockWaitText and "&Cancelar"; until then
// the user's input waits in the queue, and the window blocks it elsewhere afterwards. "&Cancelar",
// Esc or the close box give the wait up (only where the subject allows it; otherwise the button is
// disabled and the wait goes on); the window goes with the wait. Waits with a time-out are not
// shown: their callers say what a refusal means. Off the thread of the widget application, or
// without one, pauses sleep.
class LockWaitWindow final : public kit::LockWaiter {
 public:
  void Wait(std::chrono::milliseconds interval) override;
  std::unique_ptr<kit::LockWait> Begin(const kit::LockSubject& subject) override;
  bool shows_waits() const override { return true; }
};

// The process's one lock wait window.
LockWaitWindow& LockWaitWindows();

// How long a wait with no end goes unseen.
inline constexpr std::chrono::milliseconds kLockWaitShownAfter{1000};

// "El registro está en uso por otra terminal. Reintentando…" for a record, "La tabla <TABLE> está
// en uso por otra terminal. Reintentando…" for a table.
QString LockWaitText(const kit::LockSubject& subject);
