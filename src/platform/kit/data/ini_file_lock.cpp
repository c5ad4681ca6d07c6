// IniFile's many-entries save under the lock file beside the INI.
#include <chrono>
#include <memory>
#include <thread>

#include "platform/kit/data/ini_file.h"

namespace kit {

// The exclusive lock on an INI's lock file, held while the object lives. Renaming over the INI
// gives it a new identity, so the lock lives on a file of its own that no save replaces. The lock
// file stays: removing it would let a save that opened it just before the removal lock the
// removed file while the next one locks a new file of the same name.
class IniSaveLock {
 public:
  IniSaveLock(os::Env& env, std::string path) : env_(env), path_(std::move(path)) {}
  IniSaveLock(const IniSaveLock&) = delete;
  IniSaveLock& operator=(const IniSaveLock&) = delete;
  ~IniSaveLock() {
    if (file_) static_cast<void>(file_->Unlock(0, 1));
  }

  os::Status Take(int wait_ms) {
    os::OpenOptions options;
    options.access = os::Access::kReadWrite;
    options.create = os::Create::kOpenOrCreate;
    constexpr auto kPause = std::chrono::milliseconds(20);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    for (;;) {
      os::Status status = file_ ? os::Status::Ok() : env_.OpenFile(path_, options, file_);
      if (status.ok()) status = file_->TryLock(0, 1, os::LockType::kExclusive);
      if (status.ok()) return status;
      if (status.kind() != os::ErrorKind::kLockRefused && status.kind() != os::ErrorKind::kSharing) {
        file_.reset();
        return status;
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        file_.reset();
        return status;
      }
      std::this_thread::sleep_for(kPause);
    }
  }

 private:
  os::Env& env_;
  std::string path_;
  std::unique_ptr<os::File> file_;
};

PreparedIni::PreparedIni(const IniFile& ini, std::string mark, std::unique_ptr<IniSaveLock> lock)
    : ini_(ini), mark_(std::move(mark)), lock_(std::move(lock)) {}

PreparedIni::~PreparedIni() {
  if (!finished_) static_cast<void>(ini_.FinishPrepared(mark_, false));
}

os::Status PreparedIni::Commit() {
  finished_ = true;
  return ini_.FinishPrepared(mark_, true);
}

os::Status IniFile::WriteEntries(std::string_view section, const std::vector<IniEntry>& entries) {
  return WriteSections({IniSection{std::string(section), entries}});
}

os::Status IniFile::WriteSections(const std::vector<IniSection>& sections) {
  std::unique_ptr<IniSaveLock> lock;
  IniText text;
  bool changed = false;
  os::Status status = EditSections(sections, lock, text, changed);
  return status.ok() && changed ? Save(text) : status;
}

os::Status IniFile::PrepareSections(const std::vector<IniSection>& sections, std::string_view mark,
                                    std::unique_ptr<PreparedIni>& prepared) const {
  prepared.reset();
  if (!IsPreparedMark(mark)) return os::Status::Error(os::ErrorKind::kInvalid, 0, path_, "prepare INI save");
  std::unique_ptr<IniSaveLock> lock;
  IniText text;
  bool changed = false;
  os::Status status = EditSections(sections, lock, text, changed);
  if (status.ok()) status = Save(text, PreparedPath(mark));
  if (status.ok()) prepared.reset(new PreparedIni(*this, std::string(mark), std::move(lock)));
  return status;
}

os::Status IniFile::EditSections(const std::vector<IniSection>& sections, std::unique_ptr<IniSaveLock>& lock,
                                 IniText& text, bool& changed) const {
  const auto refused = [&] { return os::Status::Error(os::ErrorKind::kInvalid, 0, path_, "write INI entries"); };
  for (const IniSection& section : sections) {
    if (!IniText::IsStorableSection(section.name)) return refused();
    for (const IniEntry& entry : section.entries) {
      if (!IniText::IsStorableEntry(entry.name) || !IniText::IsStorableValue(entry.value)) return refused();
    }
  }
  lock = std::make_unique<IniSaveLock>(*env_, path_ + ".lck");
  os::Status status = lock->Take(lock_wait_ms_);
  if (!status.ok()) return status;
  status = LoadForEdit(text);
  if (!status.ok()) return status;
  const std::string before = text.bytes();
  for (const IniSection& section : sections) {
    for (const IniEntry& entry : section.entries) {
      if (!text.WriteString(section.name, entry.name, entry.value)) return refused();
    }
  }
  changed = text.bytes() != before;
  return os::Status::Ok();
}

}  // namespace kit
