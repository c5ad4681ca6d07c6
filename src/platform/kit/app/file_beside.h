#pragma once

#include <QFile>
#include <QString>

namespace kit {

// A file written beside its final name, under a hidden temporary one in the same folder, and put
// in place whole by a rename: a reader never meets a cut file, and a writing that fails or is
// dropped (the object goes without PutInPlace) leaves the older file as it was and no new one.
// The file is not synced to disk: what is written this way (documents, workbooks) is made again
// from the tables, which keep their own durability.
class FileBeside {
 public:
  explicit FileBeside(const QString& target);
  ~FileBeside();
  FileBeside(const FileBeside&) = delete;
  FileBeside& operator=(const FileBeside&) = delete;

  // Creates the temporary file in the target's folder, open for writing and private to its owner
  // while it is written. False, with reason(), when it cannot (the folder is missing or refuses it).
  bool Open();
  // The open temporary file, for a writer that takes a device.
  QIODevice* device() { return &file_; }
  // The temporary file's native name, for a writer that opens it by name (close the device first).
  QString name() const { return file_.fileName(); }
  void Close() { file_.close(); }
  // Closes the file and renames it over the target, which keeps the older file's permissions
  // (a new one gets what the process's umask gives a new file). False, with reason() and the
  // temporary file gone, when it cannot.
  bool PutInPlace();

  const QString& reason() const { return reason_; }

 private:
  bool Failed(const QString& reason);
  void Discard();

  QString target_;
  QFile file_;
  bool created_ = false;
  QFileDevice::Permissions new_permissions_;
  QString reason_;
};

}  // namespace kit
