#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace kit {

// The program's pictures, loaded by name. Every picture is a PNG file in the kit's pictures
// folder (src/platform/kit/pictures/<name>.png), compiled into the program as a Qt resource
// under ":/pictures/<name>.png"; adding a picture is adding its file. Names are matched exactly.

// The picture called `name`; an empty pixmap, and one debug line, when there is none.
QPixmap Picture(const QString& name);

// The same picture as an icon; a null icon when there is none.
QIcon PictureIcon(const QString& name);

// Whether a picture called `name` exists.
bool HasPicture(const QString& name);

}  // namespace kit
