#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include "platform/xbase/value.h"

// The system's message boxes. Every box is a modal TForm built on the fly, owned by the
// application's active window, with one large button per choice.

// The colour schemes of the option box's banner: its text and a vertical gradient from `pane`
// to `pane_end`. Scheme 1 is for information and questions, 2 for warnings, 3 for errors; any
// other number takes scheme 1.
struct MsgColorScheme {
  QColor text;
  QColor pane;
  QColor pane_end;
};
MsgColorScheme MsgScheme(int scheme);

// The option box: `text` in a banner (or beside `image`, when given), one button per caption of
// `options` (trimmed in place). `default_option` (1-based) is the default button and has the
// focus; with `seconds` > 0 the box chooses it by itself after that many seconds. Answers the
// 1-based position of the chosen caption (the first of equal captions), 0 when the box was
// closed without a choice (Esc, the close box).
int MSGOPTIONS(QStringList& options, const QString& text = QStringLiteral("Seleccione una opción......"),
               const QString& title = QString(), const QString& image = QString(), int default_option = 1,
               int seconds = 0, int color = 1);

// One "&Aceptar" button, schemes 1 (information), 2 (warning) and 3 (error). Answer 1 when the
// button was pressed, else 0.
int VMSGINFO(const QString& text, const QString& title = QString());
int VMSGWARNING(const QString& text, const QString& title = QString());
int VMSGSTOP(const QString& text, const QString& title = QString());
// "&Si" and "&No", scheme 1: true only when "&Si" was chosen. A question whose "&Si" deletes,
// replaces, closes a period or loses data passes kMsgDefaultNo, so that Enter answers "&No".
inline constexpr int kMsgDefaultNo = 2;
bool VMSGYESNO(const QString& text, const QString& title = QString(), int default_button = 1);

// Whether `value` lies within the limits; a nil limit is not checked. A value below `limit_inf`
// shows the information box "El límite inferior es <limit>" titled "Valor incorrecto" and
// answers false; above `limit_sup` likewise with "El límite superior es ". Values the language
// cannot compare (a number against a date) raise xbase::Error.
bool MSGEDITVALID(const xbase::Value& value, const xbase::Value& limit_inf = xbase::Value(),
                  const xbase::Value& limit_sup = xbase::Value());

// Registers MSGOPTIONS, VMSGINFO, VMSGWARNING, VMSGSTOP, VMSGYESNO, MSGEDITVALID, WAITON, WAITSAY, WAITOFF,
// MSGEDIT, MSGDATE, MSGTOOLTIP, MSGFILEOPR, MSGCOPY, MSGMOVE, MSGCHOICES, XMSGDLG and MSGARRAY by name, in the full
// registry only (they block on the user, disable windows or write files).
void RegisterMessageFunctions();

// Makes the helpers' stop box (helpers::ShowStopBox) show VMSGSTOP, and the datasets' waits for
// locks held elsewhere show the lock wait window (lock_wait.h). Call at start-up, once the
// application object exists.
void InstallMessageBoxes();
