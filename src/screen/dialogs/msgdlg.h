#pragma once

#include <QString>
#include <QStringList>

// The kit's own message box, Windows style, behind MSGCHOICES and XMSGDLG.
//
// `style` combines a button set (low four bits: 0 OK, 1 OK Cancel, 2 Abort Retry Ignore, 3 Yes
// No Cancel, 4 Yes No, 5 Retry Cancel, 6 Cancel Try-again Continue), an icon (0x10 stop, 0x20
// question, 0x30 warning, 0x40 information) and a default button (0x100 the second, 0x200 the
// third, 0x300 the fourth). The answer is the number of the button pressed: 1 OK, 2 Cancel,
// 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No, 10 Try again, 11 Continue. Esc and the close box
// answer Cancel when the set has one and OK for the OK box alone; in the other sets they do
// nothing.
enum MessageBoxResult : int {
  kIdOk = 1,
  kIdCancel = 2,
  kIdAbort = 3,
  kIdRetry = 4,
  kIdIgnore = 5,
  kIdYes = 6,
  kIdNo = 7,
  kIdTryAgain = 10,
  kIdContinue = 11,
};

// The kit's message box with exactly these settings: `default_button` is the 1-based default, or
// the style's default bits (0x100, 0x200, 0x300); 0 takes the default bits of `style`; `icon` a picture name that replaces the style's icon when
// it loads; `buttons` replace the captions of the set's buttons in order.
int XMSGDLG(const QString& text, const QString& title, int style, int default_button = 0,
            const QString& icon = QString(), const QStringList& buttons = QStringList());

// The Yes/No/Cancel box with its buttons captioned with `options` and `image` as its icon; an
// empty title is the application's name. `default_option` and `seconds` are accepted and not
// used. Answers kIdYes, kIdNo or kIdCancel.
int MSGCHOICES(const QStringList& options, const QString& text, const QString& title = QString(),
               const QString& image = QString(), int default_option = 1, int seconds = 0);

// Registers MSGCHOICES and XMSGDLG in the full registry.
void RegisterMsgDlgFunctions();
