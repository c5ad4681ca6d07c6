#include "platform/kit/forms/pictures.h"

#include <QFile>
#include <QPixmapCache>

#include "platform/os/debug_output.h"

namespace kit {
namespace {

QString ResourcePath(const QString& name) {
  return QStringLiteral(":/pictures/") + name + QStringLiteral(".png");
}

}  // namespace

bool HasPicture(const QString& name) {
  return !name.isEmpty() && QFile::exists(ResourcePath(name));
}

// The pictures are built into the program and never change: one loaded stays in the pixmap cache.
QPixmap Picture(const QString& name) {
  const QString key = QStringLiteral("kit-picture:") + name;
  QPixmap picture;
  if (QPixmapCache::find(key, &picture)) return picture;
  if (!HasPicture(name) || !picture.load(ResourcePath(name))) {
    os::DebugOutput("Imagen no encontrada: " + name.toStdString());
    return QPixmap();
  }
  QPixmapCache::insert(key, picture);
  return picture;
}

QIcon PictureIcon(const QString& name) {
  const QPixmap picture = Picture(name);
  return picture.isNull() ? QIcon() : QIcon(picture);
}

}  // namespace kit
