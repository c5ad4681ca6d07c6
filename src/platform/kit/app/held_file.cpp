/*
 * Gathers a document's bytes in memory through Device. Once they would pass held_bytes_, Spill
 * moves them into a FileBeside and later writes go straight to it. PutInPlace then picks the way.
 * With nothing spilled, WriteOver tries to write the target over in place through os::Env. When
 * that way is declined, Spill and FileBeside's rename put the file in place. Open must come first;
 * reason_ keeps the text of the last failure.
 */
#include "platform/kit/app/held_file.h"

#include <cerrno>
#include <span>
#include <utility>

#include <QFile>
#include <QFileInfo>

#include "platform/kit/app/file_beside.h"
#include "platform/os/env.h"

namespace kit {

// What the document writer writes into: the held bytes until they pass the limit, then the file
// beside the target.
class HeldFile::Device final : public QIODevice {
 public:
  explicit Device(HeldFile& owner) : owner_(owner) {}

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 length) override {
    // Spills before the write that would pass the limit: with a limit of 10 and 8 bytes held, a
    // write of 5 makes 13, so the 8 go beside first and the 5 follow them there; reaching exactly
    // 10 stays in memory.
    if (!owner_.beside_ && owner_.held_.size() + length > owner_.held_bytes_ && !owner_.Spill()) {
      setErrorString(owner_.reason_);
      return -1;
    }
    if (owner_.beside_) {
      const qint64 written = owner_.beside_->device()->write(data, length);
      // Carries the beside device's error string over, so the writer sees the reason for the
      // refusal.
      if (written < 0) setErrorString(owner_.beside_->device()->errorString());
      return written;
    }
    owner_.held_.append(data, length);
    return length;
  }

 private:
  HeldFile& owner_;
};

HeldFile::HeldFile(const QString& target, std::int64_t held_bytes) : target_(target), held_bytes_(held_bytes) {}

HeldFile::~HeldFile() = default;

bool HeldFile::Failed(const QString& reason) {
  reason_ = reason;
  return false;
}

bool HeldFile::Open() {
  held_.clear();
  beside_.reset();
  reason_.clear();
  const QFileInfo folder(QFileInfo(target_).absolutePath());
  // Checks the folder up front, so a missing or read-only folder fails at Open with the system's
  // text for ENOENT or EACCES rather than later.
  if (!folder.isDir()) return Failed(qt_error_string(ENOENT));
  if (!folder.isWritable()) return Failed(qt_error_string(EACCES));
  device_ = std::make_unique<Device>(*this);
  device_->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
  return true;
}

QIODevice* HeldFile::device() { return device_.get(); }

bool HeldFile::Spill() {
  auto beside = std::make_unique<FileBeside>(target_);
  if (!beside->Open()) return Failed(beside->reason());
  // A short write counts as failure; the local FileBeside is then destroyed, and its destructor
  // removes the temporary file.
  if (beside->device()->write(held_) != held_.size()) return Failed(beside->device()->errorString());
  // The held bytes now live in the temporary file; later bytes go there too.
  held_ = QByteArray();
  beside_ = std::move(beside);
  return true;
}

bool HeldFile::WriteOver(bool& refused) {
  refused = false;
  const std::string path = QFile::encodeName(target_).toStdString();
  const os::Status status = os::Env::Default()->WriteOver(path, std::as_bytes(std::span(held_.constData(), held_.size())));
  if (status.ok()) return true;
  // No room, or a failure while it was written: the way beside would fare no better. Any other
  // answer left the file as it was, and the way beside takes over.
  if (status.kind() != os::ErrorKind::kNoSpace && status.kind() != os::ErrorKind::kIo) return false;
  refused = true;
  return Failed(qt_error_string(status.os_error()));
}

bool HeldFile::PutInPlace() {
  // After a first PutInPlace the device is closed, so a second call fails here.
  if (!device_ || !device_->isOpen()) return Failed(QStringLiteral("el archivo no está abierto"));
  device_->close();
  if (!beside_) {
    bool refused = false;
    if (WriteOver(refused)) {
      held_ = QByteArray();
      return true;
    }
    // The disk failed while it was being written over; the way beside would fare no better, and
    // reason_ is already set.
    if (refused) return false;
    if (!Spill()) return false;
  }
  const bool placed = beside_->PutInPlace();
  if (!placed) reason_ = beside_->reason();
  beside_.reset();
  return placed;
}

}  // namespace kit
