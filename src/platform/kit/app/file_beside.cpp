#include "platform/kit/app/file_beside.h"

#include <cstdio>

#include <QFileInfo>
#include <QRandomGenerator>

namespace kit {
namespace {

constexpr QFileDevice::Permissions kAnyoneReadsAndWrites =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::WriteGroup |
    QFileDevice::ReadOther | QFileDevice::WriteOther;

}  // namespace

FileBeside::FileBeside(const QString& target) : target_(target) {}

FileBeside::~FileBeside() { Discard(); }

bool FileBeside::Failed(const QString& reason) {
  reason_ = reason;
  return false;
}

void FileBeside::Discard() {
  if (!created_) return;
  file_.close();
  file_.remove();
  created_ = false;
}

bool FileBeside::Open() {
  Discard();
  reason_.clear();
  const QFileInfo info(target_);
  const QString stem = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".");
  // A fresh name, created only when nobody holds it; a name taken by another writer is passed over.
  for (int attempt = 0; attempt < 100; ++attempt) {
    file_.setFileName(stem + QString::number(QRandomGenerator::global()->generate() % 2176782336u, 36));
    // Made as any new file is, through the process's umask, which gives a new target its
    // permissions; then private to its owner while it is written.
    if (file_.open(QIODevice::WriteOnly | QIODevice::NewOnly, kAnyoneReadsAndWrites)) {
      created_ = true;
      new_permissions_ = file_.permissions();
      file_.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
      return true;
    }
    if (!QFileInfo::exists(file_.fileName())) break;
  }
  return Failed(file_.errorString());
}

bool FileBeside::PutInPlace() {
  if (!created_) return Failed(QStringLiteral("el archivo no está abierto"));
  const QString written = file_.fileName();
  if (file_.isOpen()) {
    const bool flushed = file_.flush();
    file_.close();
    // A short write (a full disk) shows here or in the close; the cut file never takes the place.
    if (!flushed || file_.error() != QFileDevice::NoError) {
      const QString why = file_.errorString();
      Discard();
      return Failed(why);
    }
  }
  const QFileDevice::Permissions older = QFile::permissions(target_);
  file_.setPermissions(older ? older : new_permissions_);
  if (std::rename(QFile::encodeName(written).constData(), QFile::encodeName(target_).constData()) != 0) {
    Discard();
    return Failed(QStringLiteral("no se pudo poner el archivo en su lugar"));
  }
  created_ = false;
  return true;
}

}  // namespace kit
