#pragma once

#include <QString>
#include <QStringList>

// The file copy and move of the message module: the rules of screen/msgfile_engine.h, shown with
// a progress window (its "&Cancelar" aborts), the replace and new-folder questions and the error
// box. Every answer is true when the operation was done and not aborted.

// `action` 1 moves, 2 copies (any other number answers false at once). `title` captions the
// progress window when not empty. `files_only`: masks take files only. `ok_to_all`: no
// questions. `alarm`: errors are not shown.
bool MSGFILEOPR(int action, const QStringList& from, const QStringList& to, const QString& title = QString(),
                bool files_only = true, bool ok_to_all = true, bool alarm = false);
bool MSGCOPY(const QStringList& from, const QStringList& to, const QString& title = QString(), bool files_only = true,
             bool ok_to_all = true, bool alarm = false);
bool MSGMOVE(const QStringList& from, const QStringList& to, const QString& title = QString(), bool files_only = true,
             bool ok_to_all = true, bool alarm = false);

// Registers MSGFILEOPR, MSGCOPY and MSGMOVE in the full registry only: they write files. A name
// argument is a text or an array of texts.
void RegisterMsgFileFunctions();
