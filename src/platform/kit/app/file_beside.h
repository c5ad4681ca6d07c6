#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <QFile>
#include <QIODevice>
#include <QString>

#include "platform/os/env.h"

namespace kit {

// A file written beside its final name, under a hidden temporary one in the same folder, and put
// in place whole by a rename: a reader never meets a cut file, and a writing that fails or is
// dropped (the object goes without PutInPlace, or PutInPlace fails) leaves the older file as it
// was and no temporary file behind. The file is not synced to disk: what is written this way
// (documents, workbooks) is made again from the tables, which keep their own durability.
// Every call reaches the system through `env` (not owned; it must outlive the object).
class FileBeside {
 public:
  explicit FileBeside(const QString& target, os::Env* env = os::Env::Default());
  ~FileBeside();
  FileBeside(const FileBeside&) = delete;
  FileBeside& operator=(const FileBeside&) = delete;

  // Creates the temporary file in the target's folder, open for writing and private to its owner
  // while it is written. False, with reason(), when it cannot (the folder is missing or refuses it).
  bool Open();
  // The open temporary file, for a writer that takes a device. A write the system refuses fails
  // with reason() as the device's error string, and PutInPlace then fails.
  QIODevice* device();
  // The temporary file's native name, for a writer that opens it by name (Close first).
  QString name() const { return temporary_; }
  // Closes the temporary file, writing out what the device still holds.
  void Close();
  // Closes the file and renames it over the target, which keeps the older file's permissions
  // (a new one gets what the process's umask gives a new file). False, with reason() and the
  // temporary file gone, when it cannot.
  bool PutInPlace();

  // Why the file could not be written, in Spanish (see FileFailureText).
  const QString& reason() const { return reason_; }

 private:
  class Device;
  bool Failed(const QString& reason);
  bool Failed(const os::Status& status);
  void Discard();
  // Writes out the bytes the device holds; false, with reason(), when the system refuses them.
  bool Flush();

  QString target_;
  os::Env* env_;
  std::unique_ptr<Device> device_;
  std::unique_ptr<os::File> file_;
  QString temporary_;
  bool created_ = false;
  bool refused_ = false;
  QFileDevice::Permissions new_permissions_;
  QString reason_;
};

// `name` made fit to name one file of a folder: every character a file name cannot hold (a
// folder separator, a colon, * ? " < > |, a control character) becomes "_", a run of dots
// becomes one dot, and the blanks and dots at either end go (so no ".." and no hidden name is
// left); at most 120 characters. "" when nothing is left.
QString PlainFileName(const QString& name);

// What a failed file operation says to the user: "No hay espacio suficiente en el disco" for a
// full disk or quota, "El archivo excede el tamaño permitido" past the process's file-size limit,
// and otherwise the system's own reason.
QString FileFailureText(const os::Status& status);

}  // namespace kit
