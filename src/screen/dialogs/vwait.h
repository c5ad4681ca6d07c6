#pragma once

#include <memory>

#include <QString>

class QWidget;
class TProgressBar;

// The single wait window: a borderless top-most pop-up with a title banner and a text, shown
// while a long operation runs. At most one exists.

// Opens the wait window (closing one still open first), disabling the active window and showing
// the busy cursor until WAITOFF. With `total_value` > 0 the window holds a progress bar from 0 to
// it, which is answered (the window owns it); otherwise answers nullptr.
std::shared_ptr<TProgressBar> WAITON(const QString& title = QStringLiteral("Espere un momento por favor..."),
                                     const QString& text = QString(), int total_value = 0);
// Shows `text` (trimmed) in the wait window, widening it when needed, then processes pending
// events in every case, so the window repaints during long loops.
void WAITSAY(const QString& text = QString());
// Closes the wait window, re-enables the window WAITON disabled and clears the busy cursor.
void WAITOFF();

// The open wait window's widget, or nullptr.
QWidget* WaitWindow();
