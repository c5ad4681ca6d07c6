#pragma once

#include <QString>

#include "platform/xbase/value.h"

// The one-value input dialog and the date-range dialog.

// Asks for one value in a modal dialog whose editor follows the type of `value`:
//   - `password`: a masked text edit (starts with the value as text; answers a text);
//   - a text: a text edit that takes at most as many characters as the text holds (any number
//     when it is empty), in upper case when `picture` contains "@!";
//   - a number: a masked edit through `picture` (a typed text the picture refuses keeps the last
//     valid number);
//   - a date: a date edit; a logical: a check box; an array: a drop-down list of its items
//     written as text, the first one chosen (answers the chosen text).
// Any other type shows the information box "No se puede editar un valor de tipo <letter>" and
// answers false without a dialog. Answers true when accepted, and only then replaces `value`.
// `no_cancel` leaves one accept button; Esc and the close box still answer false.
// An empty title is the kit's warning caption.
bool MSGEDIT(const QString& title, const QString& text, xbase::Value& value, const QString& image = QString(),
             bool password = false, bool no_cancel = false,
             const QString& picture = QStringLiteral("@E 999,999.99"));

// Asks for two dates, `from` under `text_from` and `to` under `text_to`, below a banner holding
// `text`. Answers true on "Aceptar", and only then replaces both dates; the order of the two
// dates is not checked. `no_cancel` leaves out "Cancelar" (Esc still answers false).
bool MSGDATE(const QString& text, const QString& title, xbase::Date& from, xbase::Date& to,
             const QString& text_from = QStringLiteral("DESDE:"), const QString& text_to = QStringLiteral("HASTA:"),
             const QString& image = QString(), bool no_cancel = false);

// Registers MSGEDIT (its third argument by reference) and MSGDATE (third and fourth by
// reference) in the full registry.
void RegisterMsgEditFunctions();
