#pragma once

#include <QString>
#include <QStringList>

#include "platform/xbase/value.h"

// The pick list: shows `items` in an array grid inside a modal dialog and answers the number of
// the chosen row (OK or a double click), 0 on Cancel, Esc or for nothing to show.
//
// Items that are lists are rows; any other item is a one-column row; short rows get empty cells.
// Unless `rec_no`, each row gets its 1-based position as a last column; with `rec_no` the
// caller's rows already end with the number to answer. The last column is never shown, so the
// answer stays the row's own after the user re-sorts by a header click. `heads` gives the grid a
// header (every column then fits its content); `text` shows in a banner above the grid;
// `filter_bar` adds the check box "Permitir búsquedas por filtro" that switches the grid's filter
// bar on. An empty list shows the stop box "No hay datos a mostrar...", anything that is not a
// list "Imposible mostrar datos...", two line breaks, "Tipo de datos " and its type letter.
// `print` is accepted and has no effect.
int MSGARRAY(const xbase::Value& items, const QStringList& heads = {}, const QString& text = QString(),
             const QString& title = QStringLiteral("Listado del contenido de la tabla"), bool cancel = false,
             bool print = true, bool filter_bar = false, bool rec_no = false);

// Registers MSGARRAY (full registry).
void RegisterMsgArrayFunction();
