#pragma once

#include <cstdint>
#include <memory>

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace kit {

class FileBeside;

// A document's file gathered in memory while it is made and written over its target whole once it
// is complete, so that a making that fails or is dropped (the object goes without PutInPlace)
// never touches an older file. An older file that is a plain file of one name is written over in
// place, after its room is reserved: a full disk or a size limit refuses before a byte of it
// changes. Otherwise (no older file, a link, a file another writer holds, a file system that
// cannot reserve room) the file is put in place beside it (FileBeside). A content that grows past
// `held_bytes` goes on beside its target as it comes. Nothing is synced to disk: what is written
// this way is made again from the tables, which keep their own durability.
class HeldFile {
 public:
  static constexpr std::int64_t kHeldBytes = 16 * 1024 * 1024;

  explicit HeldFile(const QString& target, std::int64_t held_bytes = kHeldBytes);
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  // Opens the device for writing; false, with reason(), when it cannot.
  bool Open();
  // The device the content is written into.
  QIODevice* device();
  // Writes the content over the target; false, with reason(), when it cannot (an older file is
  // kept as it was, except after a failure of the disk while it was being written over).
  bool PutInPlace();

  const QString& reason() const { return reason_; }

 private:
  class Device;
  bool Failed(const QString& reason);
  // Writes the held bytes over an older plain file; false (and nothing touched) when the file
  // asks for the way beside it, with `refused` set when the writing itself failed.
  bool WriteOver(bool& refused);
  bool Spill();

  QString target_;
  std::int64_t held_bytes_;
  QByteArray held_;
  std::unique_ptr<FileBeside> beside_;
  std::unique_ptr<Device> device_;
  QString reason_;
};

}  // namespace kit
