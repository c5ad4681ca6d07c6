#include "platform/kit/app/file_beside.h"

#include <cstdio>

#include <QFile>
#include <QFileInfo>

namespace kit {

namespace {

QString TemporaryTemplate(const QString& target) {
  const QFileInfo info(target);
  return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX");
}

}  // namespace

FileBeside::FileBeside(const QString& target) : target_(target), file_(TemporaryTemplate(target)) {}

bool FileBeside::Failed(const QString& reason) {
  reason_ = reason;
  return false;
}

bool FileBeside::Open() {
  reason_.clear();
  if (!file_.open()) return Failed(file_.errorString());
  return true;
}

bool FileBeside::PutInPlace() {
  const QString written = file_.fileName();
  if (written.isEmpty()) return Failed(QStringLiteral("el archivo no está abierto"));
  if (file_.isOpen()) {
    const bool flushed = file_.flush();
    file_.close();
    // A short write (a full disk) shows here or in the close; the cut file never takes the place.
    if (!flushed || file_.error() != QFileDevice::NoError) {
      const QString why = file_.errorString();
      file_.remove();
      return Failed(why);
    }
  }
  const QFileInfo existing(target_);
  file_.setPermissions(existing.exists() ? existing.permissions()
                                         : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                               QFileDevice::ReadOther);
  file_.setAutoRemove(false);
  if (std::rename(QFile::encodeName(written).constData(), QFile::encodeName(target_).constData()) != 0) {
    QFile::remove(written);
    return Failed(QStringLiteral("no se pudo poner el archivo en su lugar"));
  }
  return true;
}

}  // namespace kit
