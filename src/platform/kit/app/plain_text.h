#pragma once

#include <QLabel>
#include <QString>

namespace kit {

// Every label the kit makes shows its text as it is: Qt would otherwise read a text that looks
// like HTML ("Concepto <b>X</b>") as rich text, and a text the user typed could fetch images or
// change what is shown. NewPlainLabel makes such a label; MakePlain turns one made elsewhere.
QLabel* NewPlainLabel(QWidget* parent, const QString& text = {}, Qt::WindowFlags flags = {});
void MakePlain(QLabel& label);

// A tool tip that shows `text` as it is (Qt reads tool tips that look like HTML as rich text).
QString PlainToolTip(const QString& text);

}  // namespace kit
