#include "platform/dbf/table.h"

#include <algorithm>
#include <cctype>
#include <span>

#include "platform/dbf/block_cache.h"
#include "platform/dbf/byte_views.h"
#include "platform/dbf/field_codec.h"
#include "platform/dbf/lock_scheme.h"
#include "platform/os/path.h"

namespace dbf {
namespace {

constexpr int kHeaderLockTries = 64;
// Appends an exclusive open keeps before writing them: records, and bytes.
constexpr size_t kAppendBatchRecords = 4096;
constexpr size_t kAppendBatchBytes = size_t{1} << 20;

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// Swaps the extension of a path, keeping the case of the table's own extension.
std::string WithExtension(const std::string& path, std::string_view lower, std::string_view upper) {
  size_t slash = path.find_last_of('/');
  size_t dot = path.find_last_of('.');
  bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  std::string stem = has_extension ? path.substr(0, dot) : path;
  bool upper_case = has_extension && dot + 1 < path.size() && std::isupper(static_cast<unsigned char>(path[dot + 1]));
  return stem + std::string(upper_case ? upper : lower);
}

std::vector<std::string>& RebuildLeftoverMasks() {
  static std::vector<std::string> masks;
  return masks;
}

// The files a pack, zap, swap or reindex of the table at `path` writes beside it before renaming
// them into place ("<table>.tmp", "<memo>.tmp", "<index>.tmp"), in any case, and those of the
// rebuilds of higher layers in its folder (AddRebuildLeftoverMask): left by one cut short. Only
// an exclusive open removes them, so no operation of another station on this table is writing
// them, and a file somebody holds open is not removed anyway. The table's own files stay.
void RemoveBesideLeftovers(os::Env* env, const std::string& path) {
  const std::string own[] = {os::FileNameOf(path), os::FileNameOf(Table::MemoPathFor(path)),
                             os::FileNameOf(Table::IndexPathFor(path))};
  const std::string folder = os::FolderOf(path);
  std::vector<os::FolderEntry> entries;
  if (!env->ListFolder(folder.empty() ? "." : folder, entries).ok()) return;
  for (const os::FolderEntry& entry : entries) {
    if (entry.is_folder) continue;
    auto is = [&entry](const std::string& name) { return EqualsIgnoringCase(entry.name, name); };
    if (std::any_of(std::begin(own), std::end(own), is)) continue;
    const bool beside =
        std::any_of(std::begin(own), std::end(own), [&](const std::string& name) { return is(name + ".tmp"); });
    const auto& masks = RebuildLeftoverMasks();
    const bool rebuilt = std::any_of(masks.begin(), masks.end(),
                                     [&entry](const std::string& mask) { return os::MatchesMask(entry.name, mask); });
    if (beside || rebuilt) (void)env->RemoveFile(os::JoinPath(folder, entry.name));
  }
}

}  // namespace

void AddRebuildLeftoverMask(std::string mask) {
  std::vector<std::string>& masks = RebuildLeftoverMasks();
  if (std::find(masks.begin(), masks.end(), mask) == masks.end()) masks.push_back(std::move(mask));
}

Table::Table(os::Env* env, std::string path, OpenMode mode, bool read_only)
    : env_(env), path_(std::move(path)), mode_(mode), read_only_(read_only) {}

Table::~Table() {
  // Closing writes the appends still kept, then releases the locks; nothing to report from a
  // destructor (Flush reports).
  if (file_) (void)WritePendingAppends();
  file_.reset();
  memo_.reset();
}

std::string Table::MemoPathFor(const std::string& table_path) { return WithExtension(table_path, ".fpt", ".FPT"); }

std::string Table::IndexPathFor(const std::string& table_path) { return WithExtension(table_path, ".cdx", ".CDX"); }

Status Table::Open(os::Env* env, const std::string& path, const OpenOptions& options, std::unique_ptr<Table>& table) {
  table.reset();
  std::unique_ptr<Table> opened(new Table(env, path, options.mode, options.read_only));
  os::OpenOptions file_options;
  file_options.access = options.read_only ? os::Access::kRead : os::Access::kReadWrite;
  file_options.share = options.mode == OpenMode::kExclusive ? os::Share::kExclusive : os::Share::kDenyNone;
  file_options.create = os::Create::kOpenExisting;
  os::Status status = env->OpenFile(path, file_options, opened->file_);
  if (!status.ok()) {
    if (status.kind() == os::ErrorKind::kSharing) {
      return options.mode == OpenMode::kShared
                 ? Status::Error(ErrorKind::kInUseExclusive, path, "held exclusively by another user",
                                 os::kSharingViolation)
                 : Status::Error(ErrorKind::kInUse, path, "in use by another user", os::kSharingViolation);
    }
    return Status::FromOs(status);
  }
  opened->CacheIfExclusive();
  if (Status loaded = opened->LoadHeader(); !loaded.ok()) return loaded;
  if (opened->header_.HasMemoFields()) {
    Status memo = MemoFile::Open(env, MemoPathFor(path), file_options, opened->memo_);
    if (!memo.ok()) {
      if (memo.kind() == ErrorKind::kNotFound) {
        return Status::Error(ErrorKind::kNotFound, MemoPathFor(path), "memo file missing for " + path);
      }
      return memo;
    }
  }
  if (options.mode == OpenMode::kExclusive && !options.read_only) RemoveBesideLeftovers(env, path);
  table = std::move(opened);
  return Status::Ok();
}

void Table::CacheIfExclusive() {
  // Nobody else writes the file: reads may come from memory. Shared opens always read the file,
  // where other stations' writes are.
  if (mode_ == OpenMode::kExclusive) file_ = NewBlockCachedFile(std::move(file_));
}

Status Table::LoadHeader() {
  // The header is read before the size: a station appending meanwhile writes the record before
  // the count, so a count read first never exceeds the size read after.
  std::string bytes(kFileHeaderSize, '\0');
  size_t got = 0;
  if (os::Status read = file_->ReadSomeAt(0, AsWritableBytes(bytes), got); !read.ok()) return Status::FromOs(read);
  if (got == kFileHeaderSize) {
    uint32_t header_length = static_cast<uint8_t>(bytes[8]) | (static_cast<uint8_t>(bytes[9]) << 8);
    bytes.resize(std::max<size_t>(header_length, kFileHeaderSize));
    if (os::Status read = file_->ReadSomeAt(0, AsWritableBytes(bytes), got); !read.ok()) return Status::FromOs(read);
  }
  bytes.resize(got);
  uint64_t size = 0;
  if (os::Status sized = file_->Size(size); !sized.ok()) return Status::FromOs(sized);
  if (Status parsed = ParseHeader(bytes, size, path_, header_); !parsed.ok()) return parsed;
  const bool indexed = (header_.table_flags & kFlagStructuralIndex) != 0 || env_->FileExists(IndexPathFor(path_));
  locks_ = indexed ? IndexedTableLocks() : PlainTableLocks(header_.header_length, header_.record_length);
  return Status::Ok();
}

const Field* Table::FindField(std::string_view name) const {
  int index = FieldIndex(name);
  return index < 0 ? nullptr : &header_.fields[index];
}

int Table::FieldIndex(std::string_view name) const {
  size_t end = name.find_last_not_of(' ');
  name = end == std::string_view::npos ? std::string_view() : name.substr(0, end + 1);
  for (size_t i = 0; i < header_.fields.size(); ++i) {
    if (EqualsIgnoringCase(header_.fields[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

Status Table::RecordCount(uint32_t& count) {
  if (Status open = CheckOpen(); !open.ok()) return open;
  if (mode_ == OpenMode::kShared) {
    // Bytes 1-3 the date of the last update (year - 1900, month, day), 4-7 the count: one read.
    std::byte bytes[7];
    if (os::Status read = file_->ReadAt(1, bytes); !read.ok()) return Status::FromOs(read);
    header_.update_year = 1900 + std::to_integer<int>(bytes[0]);
    header_.update_month = std::to_integer<int>(bytes[1]);
    header_.update_day = std::to_integer<int>(bytes[2]);
    header_.record_count = std::to_integer<uint32_t>(bytes[3]) | (std::to_integer<uint32_t>(bytes[4]) << 8) |
                           (std::to_integer<uint32_t>(bytes[5]) << 16) | (std::to_integer<uint32_t>(bytes[6]) << 24);
  }
  count = header_.record_count;
  return Status::Ok();
}

Status Table::CheckRecordNumber(uint32_t record_number) {
  if (record_number >= 1 && record_number <= header_.record_count) return Status::Ok();
  uint32_t count = 0;
  if (Status status = RecordCount(count); !status.ok()) return status;
  if (record_number >= 1 && record_number <= count) return Status::Ok();
  return Status::Error(ErrorKind::kInvalidArgument, path_,
                       "no record " + std::to_string(record_number) + " (the table has " + std::to_string(count) + ")");
}

Status Table::ReadRecord(uint32_t record_number, std::string& record) {
  if (Status open = CheckOpen(); !open.ok()) return open;
  if (Status status = CheckRecordNumber(record_number); !status.ok()) return status;
  if (!pending_appends_.empty() && record_number > written_count_) {
    record.assign(pending_appends_, size_t(record_number - written_count_ - 1) * header_.record_length,
                  header_.record_length);
    return Status::Ok();
  }
  record.resize(header_.record_length);
  uint64_t offset = header_.header_length + uint64_t{record_number - 1} * header_.record_length;
  os::Status read = file_->ReadAt(offset, AsWritableBytes(record));
  if (!read.ok()) {
    if (read.kind() == os::ErrorKind::kTruncated) {
      return Status::Error(ErrorKind::kDamaged, path_,
                           "record " + std::to_string(record_number) + " lies past the end of the file");
    }
    return Status::FromOs(read);
  }
  return Status::Ok();
}

Status Table::ReadRecords(uint32_t first, uint32_t count, std::string& records) {
  Status checked = CheckOpen();
  if (checked.ok() && count > 0) checked = WritePendingAppends();
  if (checked.ok() && count > 0) checked = CheckRecordNumber(first);
  if (checked.ok() && count > 0) checked = CheckRecordNumber(first + count - 1);
  if (!checked.ok() || count == 0) {
    records.clear();
    return checked;
  }
  // A buffer of the same size, as a scan passes from block to block, is read into as it is.
  records.resize(size_t(count) * header_.record_length);
  uint64_t offset = header_.header_length + uint64_t{first - 1} * header_.record_length;
  os::Status read = file_->ReadAt(offset, AsWritableBytes(records));
  if (!read.ok()) {
    records.clear();
    if (read.kind() == os::ErrorKind::kTruncated) {
      return Status::Error(ErrorKind::kDamaged, path_,
                           "records " + std::to_string(first) + " to " + std::to_string(first + count - 1) +
                               " lie past the end of the file");
    }
    return Status::FromOs(read);
  }
  return Status::Ok();
}

Status Table::CheckWritable(uint32_t record_number) const {
  if (Status open = CheckOpen(); !open.ok()) return open;
  if (read_only_) return Status::Error(ErrorKind::kReadOnly, path_, "opened read-only");
  if (mode_ == OpenMode::kExclusive || file_locked_ || locked_records_.count(record_number) != 0) return Status::Ok();
  return Status::Error(ErrorKind::kNotLocked, path_, "record " + std::to_string(record_number) + " is not locked");
}

Status Table::WriteRecordBytes(uint32_t record_number, std::string_view record) {
  uint64_t offset = header_.header_length + uint64_t{record_number - 1} * header_.record_length;
  return Status::FromOs(file_->WriteAt(offset, AsBytes(record)));
}

Status Table::WriteRecord(uint32_t record_number, std::string_view record) {
  if (record.size() != header_.record_length) {
    return Status::Error(ErrorKind::kInvalidArgument, path_, "record buffer of the wrong length");
  }
  return UpdateRecord(record_number, [record](std::string& buffer) {
    buffer.assign(record);
    return Status::Ok();
  });
}

Status Table::UpdateRecord(uint32_t record_number, const std::function<Status(std::string& record)>& change) {
  if (Status status = CheckWritable(record_number); !status.ok()) return status;
  if (Status status = WritePendingAppends(); !status.ok()) return status;
  std::string before;
  if (Status status = ReadRecord(record_number, before); !status.ok()) return status;
  std::string after = before;
  if (Status status = change(after); !status.ok()) return status;
  if (after.size() != header_.record_length) {
    return Status::Error(ErrorKind::kInvalidArgument, path_, "record buffer of the wrong length");
  }
  if (Status status = BeginObservers(); !status.ok()) return status;
  Status status = WriteRecordBytes(record_number, after);
  bool notified = false;
  if (status.ok()) {
    status = NotifyChanged(record_number, before, after);
    notified = true;
  }
  // Whole or nothing: a change the indexes could not take is taken back from the table and from
  // the indexes that took it (an index that failed half-way repairs itself).
  bool whole = status.ok();
  if (!whole) {
    whole = WriteRecordBytes(record_number, before).ok();
    if (notified) (void)NotifyChanged(record_number, after, before);
  }
  EndObservers(whole);
  return status;
}

Status Table::WriteField(uint32_t record_number, size_t field_index, std::string_view bytes) {
  if (field_index >= header_.fields.size()) {
    return Status::Error(ErrorKind::kInvalidArgument, path_, "no field " + std::to_string(field_index));
  }
  const Field& field = header_.fields[field_index];
  return UpdateRecord(record_number, [&field, bytes](std::string& record) {
    PutFieldBytes(field, record, bytes);
    return Status::Ok();
  });
}

Status Table::Delete(uint32_t record_number) {
  return UpdateRecord(record_number, [](std::string& record) {
    record[0] = kDeletedFlag;
    return Status::Ok();
  });
}

Status Table::Recall(uint32_t record_number) {
  return UpdateRecord(record_number, [](std::string& record) {
    record[0] = kLiveFlag;
    return Status::Ok();
  });
}

Status Table::TryHeaderLock(bool& taken) {
  taken = false;
  if (Status open = CheckOpen(); !open.ok()) return open;
  // The file lock does not cover the header lock (lock_scheme.h): a station holding it takes the
  // header lock too, as every other station does.
  if (mode_ == OpenMode::kExclusive) return Status::Ok();
  // Appends and memo allocations hold the header lock for a few writes only: a handful of
  // immediate tries rides over them, so that callers (who wait half a second between tries)
  // rarely see the refusal.
  os::Status locked;
  for (int tries = 0; tries < kHeaderLockTries; ++tries) {
    locked = file_->TryLock(locks_.header_offset, 1, os::LockType::kExclusive);
    if (locked.kind() != os::ErrorKind::kLockRefused) break;
  }
  if (!locked.ok()) {
    if (locked.kind() == os::ErrorKind::kLockRefused) {
      return Status::Error(ErrorKind::kLockRefused, path_, "another user is appending");
    }
    return Status::FromOs(locked);
  }
  taken = true;
  return Status::Ok();
}

void Table::ReleaseHeaderLock(bool taken) {
  if (taken) (void)file_->Unlock(locks_.header_offset, 1);
}

Status Table::WriteCountAndStamp(uint32_t record_count) {
  header_.record_count = record_count;
  StampToday(header_);
  std::string bytes = SerializeFileHeader(header_);
  // Only bytes 1-7 (date and count): the rest of the file header is left as the file has it.
  return Status::FromOs(file_->WriteAt(1, AsBytes(std::string_view(bytes).substr(1, 7))));
}

Status Table::Append(uint32_t& record_number) { return AppendRecord(BlankRecord(header_), record_number); }

Status Table::AppendRecord(std::string_view record, uint32_t& record_number) {
  record_number = 0;
  if (Status open = CheckOpen(); !open.ok()) return open;
  if (read_only_) return Status::Error(ErrorKind::kReadOnly, path_, "opened read-only");
  if (record.size() != header_.record_length) {
    return Status::Error(ErrorKind::kInvalidArgument, path_, "record buffer of the wrong length");
  }
  if (mode_ == OpenMode::kExclusive && observers_.empty()) return AppendKept(record, record_number);
  // Kept appends go first: a count is never written past records still in memory.
  if (Status status = WritePendingAppends(); !status.ok()) return status;
  bool header_locked = false;
  if (Status status = TryHeaderLock(header_locked); !status.ok()) return status;
  struct Release {
    Table* table;
    bool taken;
    ~Release() { table->ReleaseHeaderLock(taken); }
  } release{this, header_locked};

  // The count is read under the header lock, so two stations appending at once both land.
  uint32_t count = 0;
  if (Status status = RecordCount(count); !status.ok()) return status;
  // A count past the records the file holds is damage, not room: the new record would be written
  // that far past the end, and the file grown by as much.
  uint64_t size = 0;
  if (os::Status sized = file_->Size(size); !sized.ok()) return Status::FromOs(sized);
  if (Status fits = CheckRecordsFit(header_, count, size, path_); !fits.ok()) return fits;
  if (count >= locks_.max_record) return Status::Error(ErrorKind::kNoSpace, path_, "table full");
  uint32_t number = count + 1;
  bool record_lock_taken = false;
  if (mode_ == OpenMode::kShared && !file_locked_ && locked_records_.count(number) == 0) {
    if (Status status = LockRecord(number); !status.ok()) {
      // Nobody else appends while this open holds the header lock: the new record's byte is
      // taken by another station's file lock.
      if (status.kind() == ErrorKind::kLockRefused)
        return Status::Error(ErrorKind::kLockRefused, path_, "table locked by another user");
      return status;
    }
    record_lock_taken = true;
  }
  Status status = BeginObservers();
  if (!status.ok()) {
    if (record_lock_taken) (void)UnlockRecord(number);
    return status;
  }
  std::string bytes(record);
  bytes.push_back(kEndOfFile);
  const uint64_t offset = header_.header_length + uint64_t{count} * header_.record_length;
  status = Status::FromOs(file_->WriteAt(offset, AsBytes(bytes)));
  // The count goes last: a crash before it leaves the table as it was.
  bool counted = false;
  if (status.ok()) {
    status = WriteCountAndStamp(number);
    counted = status.ok();
  }
  bool notified = false;
  if (status.ok()) {
    status = NotifyChanged(number, std::string_view(), record);
    notified = true;
  }
  if (status.ok()) {
    EndObservers(true);
    record_number = number;
    return Status::Ok();
  }
  // Whole or nothing: the record is taken back (the count restored under the same header lock)
  // and its lock released; the indexes repair what they half took.
  bool whole = true;
  if (counted) {
    whole = WriteCountAndStamp(count).ok();
    if (whole) (void)file_->WriteAt(offset, AsBytes(std::string(1, kEndOfFile)));
  }
  if (notified) (void)NotifyChanged(number, record, std::string_view());
  EndObservers(whole);
  if (record_lock_taken) (void)UnlockRecord(number);
  return status;
}

Status Table::AppendKept(std::string_view record, uint32_t& record_number) {
  if (header_.record_count >= locks_.max_record) return Status::Error(ErrorKind::kNoSpace, path_, "table full");
  if (pending_appends_.empty()) {
    written_count_ = header_.record_count;
    // One buffer serves batch after batch: room for a batch and the end-of-file mark.
    pending_appends_.reserve(std::min(kAppendBatchBytes, kAppendBatchRecords * header_.record_length) +
                             header_.record_length + 1);
  }
  pending_appends_.append(record);
  ++changes_;
  const uint32_t number = ++header_.record_count;
  if (header_.record_count - written_count_ >= kAppendBatchRecords || pending_appends_.size() >= kAppendBatchBytes) {
    if (Status status = WritePendingAppends(); !status.ok()) return status;
  }
  record_number = number;
  return Status::Ok();
}

Status Table::WritePendingAppends() {
  if (pending_appends_.empty()) return Status::Ok();
  pending_appends_.push_back(kEndOfFile);
  const uint32_t count = header_.record_count;
  // The records first, the count after them: a stop in between leaves the table as it was.
  const uint64_t offset = header_.header_length + uint64_t{written_count_} * header_.record_length;
  Status status = Status::FromOs(file_->WriteAt(offset, AsBytes(pending_appends_)));
  pending_appends_.clear();
  if (status.ok()) status = WriteCountAndStamp(count);
  // Failed: the kept records are lost, and the table is what the file says.
  if (!status.ok()) header_.record_count = written_count_;
  return status;
}

Status Table::ReadMemo(std::string_view record, const Field& field, std::string& text, uint32_t record_number) {
  text.clear();
  if (field.type != FieldType::kMemo && field.type != FieldType::kGeneral && field.type != FieldType::kDouble) {
    return Status::Error(ErrorKind::kInvalidArgument, path_, "field " + field.name + " is not a memo field");
  }
  if (field.type == FieldType::kDouble && field.length != 10) {
    return Status::Error(ErrorKind::kInvalidArgument, path_, "field " + field.name + " is a number, not a memo");
  }
  uint32_t block = 0;
  Status status = ReadMemoBlock(field, record, block);
  if (!status.ok()) return Status::Error(status.kind(), path_, status.message());
  if (block == 0) return Status::Ok();
  if (!memo_) return Status::Error(ErrorKind::kDamaged, path_, "memo reference without a memo file");
  Status read = memo_->Read(block, text);
  if (read.kind() == ErrorKind::kDamaged) {
    // The damage is named with the record it was found through.
    std::string where = "field " + field.name;
    if (record_number != 0) where = "record " + std::to_string(record_number) + ", " + where;
    return Status::Error(ErrorKind::kDamaged, read.path(), where + ": " + read.message());
  }
  return read;
}

Status Table::WriteMemo(uint32_t record_number, size_t field_index, std::string_view text) {
  if (Status open = CheckOpen(); !open.ok()) return open;
  if (field_index >= header_.fields.size() || header_.fields[field_index].type != FieldType::kMemo) {
    return Status::Error(ErrorKind::kInvalidArgument, path_, "not a memo field");
  }
  if (!memo_) return Status::Error(ErrorKind::kDamaged, path_, "memo field without a memo file");
  if (Status status = CheckWritable(record_number); !status.ok()) return status;
  const Field& field = header_.fields[field_index];
  std::string record;
  if (Status status = ReadRecord(record_number, record); !status.ok()) return status;
  uint32_t old_block = 0;
  // A damaged old reference is dropped, not followed.
  (void)ReadMemoBlock(field, record, old_block);

  bool header_locked = false;
  if (Status status = TryHeaderLock(header_locked); !status.ok()) return status;
  uint32_t new_block = 0;
  Status written = memo_->Write(old_block, text, new_block);
  ReleaseHeaderLock(header_locked);
  if (!written.ok()) return written;
  return UpdateRecord(record_number, [&field, new_block](std::string& buffer) {
    WriteMemoBlock(field, buffer, new_block);
    return Status::Ok();
  });
}

Status Table::LockRecord(uint32_t record_number) {
  if (Status open = CheckOpen(); !open.ok()) return open;
  if (read_only_) return Status::Error(ErrorKind::kReadOnly, path_, "opened read-only");
  if (Status status = CheckRecordNumber(record_number); !status.ok()) {
    // A record being appended by this open is locked before the count says it exists.
    if (!(status.kind() == ErrorKind::kInvalidArgument && record_number == header_.record_count + 1)) return status;
  }
  if (record_number > locks_.max_record) return Status::Error(ErrorKind::kInvalidArgument, path_, "record not lockable");
  if (locked_records_.count(record_number) != 0) return Status::Ok();
  if (mode_ == OpenMode::kShared && !file_locked_) {
    os::Status locked = file_->TryLock(locks_.RecordOffset(record_number), 1, os::LockType::kExclusive);
    if (!locked.ok()) {
      if (locked.kind() == os::ErrorKind::kLockRefused) {
        return Status::Error(ErrorKind::kLockRefused, path_,
                             "record " + std::to_string(record_number) + " locked by another user");
      }
      return Status::FromOs(locked);
    }
  }
  locked_records_.insert(record_number);
  return Status::Ok();
}

Status Table::UnlockRecord(uint32_t record_number) {
  if (locked_records_.erase(record_number) == 0 || !file_) return Status::Ok();
  // Under the file lock the byte belongs to the file lock's range: leave it.
  if (mode_ == OpenMode::kShared && !file_locked_) {
    return Status::FromOs(file_->Unlock(locks_.RecordOffset(record_number), 1));
  }
  return Status::Ok();
}

bool Table::IsRecordLocked(uint32_t record_number) const {
  return file_locked_ || mode_ == OpenMode::kExclusive || locked_records_.count(record_number) != 0;
}

Status Table::LockFile() {
  if (Status open = CheckOpen(); !open.ok()) return open;
  if (read_only_) return Status::Error(ErrorKind::kReadOnly, path_, "opened read-only");
  if (file_locked_) return Status::Ok();
  if (mode_ == OpenMode::kShared) {
    os::Status locked = file_->TryLock(locks_.file_offset, locks_.file_length, os::LockType::kExclusive);
    if (!locked.ok()) {
      if (locked.kind() == os::ErrorKind::kLockRefused) {
        return Status::Error(ErrorKind::kLockRefused, path_, "table locked by another user");
      }
      return Status::FromOs(locked);
    }
  }
  // The record locks held lie inside the range just taken: they are absorbed by it.
  locked_records_.clear();
  file_locked_ = true;
  return Status::Ok();
}

Status Table::UnlockFile() {
  if (!file_locked_) return Status::Ok();
  file_locked_ = false;
  if (!file_) return Status::Ok();
  if (mode_ == OpenMode::kShared) return Status::FromOs(file_->Unlock(locks_.file_offset, locks_.file_length));
  return Status::Ok();
}

Status Table::UnlockAll() {
  Status result = UnlockFile();
  std::set<uint32_t> held;
  held.swap(locked_records_);
  for (uint32_t record_number : held) {
    if (mode_ != OpenMode::kShared || !file_) continue;
    Status status = Status::FromOs(file_->Unlock(locks_.RecordOffset(record_number), 1));
    if (result.ok() && !status.ok()) result = status;
  }
  return result;
}

Status Table::Flush() {
  if (Status open = CheckOpen(); !open.ok()) return open;
  if (read_only_) return Status::Ok();
  if (Status written = WritePendingAppends(); !written.ok()) return written;
  if (os::Status synced = file_->Sync(); !synced.ok()) return Status::FromOs(synced);
  if (memo_) {
    if (Status synced = memo_->Sync(); !synced.ok()) return synced;
  }
  Status result;
  for (RecordObserver* observer : observers_) {
    Status status = Status::FromOs(observer->Flushed());
    if (result.ok() && !status.ok()) result = status;
  }
  return result;
}

Status Table::SetStructuralIndexFlag(bool present) {
  if (Status open = CheckOpen(); !open.ok()) return open;
  if (read_only_) return Status::Error(ErrorKind::kReadOnly, path_, "opened read-only");
  bool header_locked = false;
  if (Status status = TryHeaderLock(header_locked); !status.ok()) return status;
  std::byte flags[1];
  Status result = Status::FromOs(file_->ReadAt(28, flags));
  if (result.ok()) {
    uint8_t value = std::to_integer<uint8_t>(flags[0]);
    value = present ? (value | kFlagStructuralIndex) : (value & ~kFlagStructuralIndex);
    header_.table_flags = value;
    flags[0] = std::byte{value};
    result = Status::FromOs(file_->WriteAt(28, flags));
  }
  ReleaseHeaderLock(header_locked);
  // Locks taken from now on follow the table's new scheme (none may be held across the change).
  if (result.ok() && locked_records_.empty() && !file_locked_) {
    const bool indexed = present || env_->FileExists(IndexPathFor(path_));
    locks_ = indexed ? IndexedTableLocks() : PlainTableLocks(header_.header_length, header_.record_length);
  }
  return result;
}

void Table::AddObserver(RecordObserver* observer) {
  // From here on every append is written and told at once; the ones kept go first (a failure
  // shows at the next write, read of them or Flush, which find them missing).
  if (file_) (void)WritePendingAppends();
  observers_.push_back(observer);
}

void Table::RemoveObserver(RecordObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

Status Table::NotifyChanged(uint32_t record_number, std::string_view before, std::string_view after) {
  Status result;
  for (RecordObserver* observer : observers_) {
    Status status = Status::FromOs(observer->RecordChanged(record_number, before, after));
    if (result.ok() && !status.ok()) result = status;
  }
  return result;
}

Status Table::BeginObservers() {
  ++changes_;
  for (size_t i = 0; i < observers_.size(); ++i) {
    Status status = Status::FromOs(observers_[i]->BeginChange());
    if (!status.ok()) {
      while (i-- > 0) observers_[i]->EndChange(true);
      return status;
    }
  }
  return Status::Ok();
}

void Table::EndObservers(bool whole) {
  for (RecordObserver* observer : observers_) observer->EndChange(whole);
}

Status Table::CheckOpen() const {
  if (file_) return Status::Ok();
  return Status::Error(ErrorKind::kIo, path_, "table closed: it could not be reopened after a rewrite");
}

Status Table::CheckRewritable(const char* operation) const {
  if (Status status = CheckOpen(); !status.ok()) return status;
  if (read_only_) return Status::Error(ErrorKind::kReadOnly, path_, "opened read-only");
  if (mode_ != OpenMode::kExclusive) {
    return Status::Error(ErrorKind::kNeedsExclusive, path_, std::string(operation) + " needs exclusive use");
  }
  return Status::Ok();
}

}  // namespace dbf
