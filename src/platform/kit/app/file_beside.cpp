#include "platform/kit/app/file_beside.h"

#include <algorithm>
#include <cerrno>
#include <span>
#include <utility>

#include <QFileInfo>
#include <QRandomGenerator>

namespace kit {
namespace {

constexpr QFileDevice::Permissions kAnyoneReadsAndWrites =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::WriteGroup |
    QFileDevice::ReadOther | QFileDevice::WriteOther;

// A document writer writes many pieces of a few bytes: they go out to the system in blocks of
// this size.
constexpr size_t kBlockBytes = 64 * 1024;

std::string Native(const QString& name) { return QFile::encodeName(name).toStdString(); }

}  // namespace

QString PlainFileName(const QString& name) {
  QString plain;
  for (const QChar c : name) {
    if (c == QLatin1Char('.') && plain.endsWith(QLatin1Char('.'))) continue;
    plain += (c.category() == QChar::Other_Control || QStringLiteral("/\\:*?\"<>|").contains(c)) ? QLatin1Char('_') : c;
  }
  auto blank_or_dot = [](QChar c) { return c.isSpace() || c == QLatin1Char('.'); };
  qsizetype first = 0;
  qsizetype last = plain.size();
  while (first < last && blank_or_dot(plain[first])) ++first;
  while (last > first && blank_or_dot(plain[last - 1])) --last;
  plain = plain.mid(first, last - first).left(120);
  while (!plain.isEmpty() && blank_or_dot(plain.back())) plain.chop(1);
  return plain;
}

QString FileFailureText(const os::Status& status) {
  switch (status.os_error()) {
    case ENOSPC:
    case EDQUOT:
      return QStringLiteral("No hay espacio suficiente en el disco");
    case EFBIG:
      return QStringLiteral("El archivo excede el tamaño permitido");
    default:
      break;
  }
  // A sharing refusal carries the Windows error number, which means something else to the system.
  if (status.kind() == os::ErrorKind::kSharing) return QStringLiteral("El archivo está en uso.");
  if (status.os_error() != 0) return qt_error_string(status.os_error());
  if (status.kind() == os::ErrorKind::kNoSpace) return QStringLiteral("No hay espacio suficiente en el disco");
  return QStringLiteral("No se pudo escribir el archivo.");
}

// What a writer that takes a device writes into: the bytes are held up to a block and written at
// their place in the temporary file.
class FileBeside::Device final : public QIODevice {
 public:
  explicit Device(FileBeside& owner) : owner_(owner) {}

  // Hands the bytes held to the file; false when the file refused them.
  bool WriteHeld() {
    if (held_.empty()) return true;
    const os::Status status = owner_.file_->WriteAt(held_at_, std::as_bytes(std::span(held_.data(), held_.size())));
    held_at_ += held_.size();
    held_.clear();
    if (status.ok()) return true;
    owner_.Failed(status);
    setErrorString(owner_.reason_);
    return false;
  }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 length) override {
    if (owner_.refused_ || owner_.file_ == nullptr) {
      setErrorString(owner_.reason_.isEmpty() ? QStringLiteral("El archivo no está abierto.") : owner_.reason_);
      return -1;
    }
    // A writer that moved back starts a new run of held bytes where it stands now.
    const auto position = uint64_t(pos());
    if (position != held_at_ + held_.size()) {
      if (!WriteHeld()) return -1;
      held_at_ = position;
    }
    held_.append(data, size_t(length));
    if (held_.size() >= kBlockBytes && !WriteHeld()) return -1;
    return length;
  }

 private:
  FileBeside& owner_;
  std::string held_;
  uint64_t held_at_ = 0;
};

FileBeside::FileBeside(const QString& target, os::Env* env) : target_(target), env_(env) {}

FileBeside::~FileBeside() { Discard(); }

bool FileBeside::Failed(const QString& reason) {
  reason_ = reason;
  return false;
}

bool FileBeside::Failed(const os::Status& status) {
  refused_ = true;
  return Failed(FileFailureText(status));
}

QIODevice* FileBeside::device() { return device_.get(); }

bool FileBeside::Flush() { return device_ == nullptr || file_ == nullptr || device_->WriteHeld(); }

void FileBeside::Close() {
  (void)Flush();
  if (device_ != nullptr) device_->close();
  file_.reset();
}

void FileBeside::Discard() {
  if (device_ != nullptr) device_->close();
  file_.reset();
  if (!created_) return;
  (void)env_->RemoveFile(Native(temporary_));
  created_ = false;
}

bool FileBeside::Open() {
  Discard();
  device_.reset();
  refused_ = false;
  reason_.clear();
  const QFileInfo info(target_);
  const QString stem = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".");
  // A fresh name, created only when nobody holds it; a name taken by another writer is passed over.
  os::Status status;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary_ = stem + QString::number(QRandomGenerator::global()->generate() % 2176782336u, 36);
    status = env_->OpenFile(Native(temporary_), {os::Access::kReadWrite, os::Share::kDenyNone, os::Create::kCreateNew},
                            file_);
    if (status.kind() == os::ErrorKind::kExists) continue;
    if (!status.ok()) break;
    created_ = true;
    // Made as any new file is, through the process's umask, which gives a new target its
    // permissions; then private to its owner while it is written.
    new_permissions_ = QFile::permissions(temporary_) & kAnyoneReadsAndWrites;
    QFile::setPermissions(temporary_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    device_ = std::make_unique<Device>(*this);
    device_->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    return true;
  }
  temporary_.clear();
  return Failed(status);
}

bool FileBeside::PutInPlace() {
  if (!created_) return Failed(QStringLiteral("El archivo no está abierto."));
  // A refused write (a full disk) shows here at the latest; the cut file never takes the place.
  if (!Flush() || refused_) {
    const QString why = reason_;
    Discard();
    return Failed(why);
  }
  if (device_ != nullptr) device_->close();
  file_.reset();
  const QFileDevice::Permissions older = QFile::permissions(target_);
  QFile::setPermissions(temporary_, older ? older : new_permissions_);
  const os::Status renamed = env_->RenameFile(Native(temporary_), Native(target_));
  if (!renamed.ok()) {
    Discard();
    return Failed(renamed);
  }
  created_ = false;
  return true;
}

}  // namespace kit
