#pragma once

#include <QFont>
#include <QSize>
#include <QString>

namespace kit {

// `font` made smaller, a pixel or a point at a time, until `text` (one line; "&" marks taken
// out) fits `room`, but never below `smallest_pixels` pixels; a text that already fits keeps the
// font as it is. Captions drawn in fixed places use it so that a face the desktop lacks, or a
// wider substitute, never cuts them.
QFont FitFont(QFont font, const QString& text, QSize room, int smallest_pixels = 8);

}  // namespace kit
