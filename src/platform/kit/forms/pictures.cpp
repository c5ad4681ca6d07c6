#include "platform/kit/forms/pictures.h"

#include <QFile>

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

QPixmap Picture(const QString& name) {
  QPixmap picture;
  if (!HasPicture(name) || !picture.load(ResourcePath(name))) {
    os::DebugOutput("Imagen no encontrada: " + name.toStdString());
    return QPixmap();
  }
  return picture;
}

QIcon PictureIcon(const QString& name) {
  const QPixmap picture = Picture(name);
  return picture.isNull() ? QIcon() : QIcon(picture);
}

}  // namespace kit
