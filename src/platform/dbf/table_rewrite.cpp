// Everything that writes a whole table file beside the old one and renames it into place:
// creation, pack, zap and the swap of a rebuilt table.

#include <functional>
#include <span>

#include "platform/dbf/byte_views.h"
#include "platform/dbf/cdx_key.h"
#include "platform/dbf/field_codec.h"
#include "platform/dbf/table.h"
#include "platform/dbf/table_swap.h"

namespace dbf {
namespace {

constexpr uint32_t kCopyChunkRecords = 512;

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BesidePath(const std::string& path) { return path + ".tmp"; }

os::OpenOptions NewFileOptions() {
  os::OpenOptions options;
  options.access = os::Access::kReadWrite;
  options.share = os::Share::kExclusive;
  options.create = os::Create::kTruncate;
  return options;
}

Status InUse(const os::Status& status, const std::string& path) {
  if (status.kind() == os::ErrorKind::kSharing) {
    return Status::Error(ErrorKind::kInUse, path, "in use by another user", os::kSharingViolation);
  }
  return Status::FromOs(status);
}

// Flushes the file written beside `final_path`, closes it, renames it into place and flushes
// the folder. The rename is refused (kInUse) while anybody has either file open, which is what
// keeps a replaced table from being worked on by a station that still has it open.
Status Install(os::Env* env, std::unique_ptr<os::File> file, const std::string& beside_path,
               const std::string& final_path) {
  if (os::Status synced = file->Sync(); !synced.ok()) return Status::FromOs(synced);
  file.reset();
  if (os::Status renamed = env->RenameFile(beside_path, final_path); !renamed.ok()) return InUse(renamed, final_path);
  return Status::FromOs(env->SyncFolder(FolderOf(final_path)));
}

Status RemoveIfPresent(os::Env* env, const std::string& path) {
  if (!env->FileExists(path)) return Status::Ok();
  os::Status removed = env->RemoveFile(path);
  if (!removed.ok() && removed.kind() != os::ErrorKind::kNotFound) return Status::FromOs(removed);
  return Status::Ok();
}

// Removes a file written beside when the operation gives up before installing it (a full disk
// must not be left fuller). Declared before the file's handle, so that the handle closes first.
struct RemoveOnExit {
  os::Env* env;
  std::string path;
  ~RemoveOnExit() {
    if (env->FileExists(path)) (void)env->RemoveFile(path);
  }
};

os::OpenOptions ExclusiveOptions() {
  os::OpenOptions options;
  options.access = os::Access::kReadWrite;
  options.share = os::Share::kExclusive;
  return options;
}

// A fresh empty memo file written beside `memo_path` and installed over it.
Status InstallEmptyMemo(os::Env* env, const std::string& memo_path, uint32_t block_size) {
  std::string beside = BesidePath(memo_path);
  RemoveOnExit beside_cleanup{env, beside};
  std::unique_ptr<os::File> file;
  if (os::Status opened = env->OpenFile(beside, NewFileOptions(), file); !opened.ok()) return Status::FromOs(opened);
  std::string bytes = MemoFile::EmptyFile(block_size);
  if (os::Status written = file->WriteAt(0, AsBytes(bytes)); !written.ok()) return Status::FromOs(written);
  return Install(env, std::move(file), beside, memo_path);
}

// The records of a table file written beside, as its header says.
class BesideRecords final : public RecordSource {
 public:
  BesideRecords(os::File& file, const TableHeader& header) : file_(file), header_(header) {}
  uint32_t RecordCount() override { return header_.record_count; }
  Status ReadRecord(uint32_t record_number, std::string& record) override {
    record.resize(header_.record_length);
    const uint64_t offset = header_.header_length + uint64_t{record_number - 1} * header_.record_length;
    return Status::FromOs(file_.ReadAt(offset, AsWritableBytes(record)));
  }

 private:
  os::File& file_;
  const TableHeader& header_;
};

}  // namespace

Status Table::Create(os::Env* env, const std::string& path, const std::vector<FieldSpec>& fields,
                     const CreateOptions& options) {
  TableHeader header;
  if (Status status = BuildHeader(fields, header); !status.ok()) {
    return Status::Error(status.kind(), path, status.message());
  }
  if (env->FileExists(path)) {
    if (!options.replace_existing) return Status::Error(ErrorKind::kExists, path, "table exists");
    // On Linux a rename over a table that another station has open succeeds silently; take the
    // old table exclusively first. (The rename below is refused as well while anybody opens it.)
    std::unique_ptr<os::File> old_table;
    if (os::Status opened = env->OpenFile(path, ExclusiveOptions(), old_table); !opened.ok()) {
      return InUse(opened, path);
    }
  }

  std::string beside = BesidePath(path);
  RemoveOnExit beside_cleanup{env, beside};
  std::unique_ptr<os::File> file;
  if (os::Status opened = env->OpenFile(beside, NewFileOptions(), file); !opened.ok()) return Status::FromOs(opened);
  std::string bytes = SerializeHeader(header);
  bytes.push_back(kEndOfFile);
  if (os::Status written = file->WriteAt(0, AsBytes(bytes)); !written.ok()) return Status::FromOs(written);
  // A stale index must not outlive its table; a crash between this and the rename leaves the old
  // table without its index, which a reindex restores.
  if (Status status = RemoveIfPresent(env, IndexPathFor(path)); !status.ok()) return status;
  if (Status status = Install(env, std::move(file), beside, path); !status.ok()) return status;

  // The empty table is in place first: with the old memo file beside it, it is still sound.
  std::string memo_path = MemoPathFor(path);
  if (header.HasMemoFields()) return InstallEmptyMemo(env, memo_path, MemoFile::kDefaultBlockSize);
  return RemoveIfPresent(env, memo_path);
}

Status Table::CreateHeld(os::Env* env, const std::string& path, const std::vector<FieldSpec>& fields,
                         std::unique_ptr<Table>& table) {
  table.reset();
  TableHeader header;
  if (Status status = BuildHeader(fields, header); !status.ok()) {
    return Status::Error(status.kind(), path, status.message());
  }
  os::OpenOptions options = ExclusiveOptions();
  options.create = os::Create::kCreateNew;
  std::unique_ptr<Table> made(new Table(env, path, OpenMode::kExclusive, false));
  // Removed again on any failure; the caller's files are never replaced (kCreateNew).
  std::vector<std::string> created;
  auto fail = [&](Status status) {
    made.reset();
    for (const std::string& file : created) (void)env->RemoveFile(file);
    return status;
  };
  if (os::Status opened = env->OpenFile(path, options, made->file_); !opened.ok()) return Status::FromOs(opened);
  created.push_back(path);
  std::string bytes = SerializeHeader(header);
  bytes.push_back(kEndOfFile);
  if (os::Status written = made->file_->WriteAt(0, AsBytes(bytes)); !written.ok()) return fail(Status::FromOs(written));
  if (header.HasMemoFields()) {
    std::unique_ptr<os::File> memo_file;
    const std::string memo_path = MemoPathFor(path);
    if (os::Status opened = env->OpenFile(memo_path, options, memo_file); !opened.ok()) {
      return fail(Status::FromOs(opened));
    }
    created.push_back(memo_path);
    if (os::Status written = memo_file->WriteAt(0, AsBytes(MemoFile::EmptyFile(MemoFile::kDefaultBlockSize)));
        !written.ok()) {
      return fail(Status::FromOs(written));
    }
    made->memo_ = std::make_unique<MemoFile>(std::move(memo_file), MemoFile::kDefaultBlockSize);
  }
  made->CacheIfExclusive();
  if (Status loaded = made->LoadHeader(); !loaded.ok()) return fail(loaded);
  table = std::move(made);
  return Status::Ok();
}

Status Table::SwapIn(std::unique_ptr<os::File> file, const std::string& beside_path, const TableHeader& header,
                     bool& replaced) {
  // The table is closed for the instant of the rename; the rename itself is refused if another
  // station opened it in that instant, and the old table is taken back.
  replaced = false;
  ++changes_;
  if (os::Status synced = file->Sync(); !synced.ok()) return Status::FromOs(synced);
  file.reset();
  file_.reset();
  Status installed;
  if (os::Status renamed = env_->RenameFile(beside_path, path_); !renamed.ok()) {
    installed = InUse(renamed, path_);
  } else {
    replaced = true;
    installed = Status::FromOs(env_->SyncFolder(FolderOf(path_)));
  }
  locked_records_.clear();
  file_locked_ = false;
  os::OpenOptions options = ExclusiveOptions();
  os::Status reopened = env_->OpenFile(path_, options, file_);
  if (!reopened.ok()) {
    file_.reset();
    return installed.ok() ? InUse(reopened, path_) : installed;
  }
  CacheIfExclusive();
  if (replaced) header_ = header;
  return installed;
}

Status Table::Pack() {
  if (Status status = CheckRewritable("pack"); !status.ok()) return status;
  if (Status status = WritePendingAppends(); !status.ok()) return status;
  std::string header_bytes(header_.header_length, '\0');
  if (os::Status read = file_->ReadAt(0, AsWritableBytes(header_bytes)); !read.ok()) return Status::FromOs(read);

  std::string beside = BesidePath(path_);
  RemoveOnExit beside_cleanup{env_, beside};
  std::unique_ptr<os::File> file;
  if (os::Status opened = env_->OpenFile(beside, NewFileOptions(), file); !opened.ok()) return Status::FromOs(opened);
  if (os::Status written = file->WriteAt(0, AsBytes(header_bytes)); !written.ok()) return Status::FromOs(written);

  uint32_t count = header_.record_count;
  uint32_t kept = 0;
  uint64_t out_offset = header_.header_length;
  std::string chunk;
  std::string out;
  for (uint32_t first = 1; first <= count; first += kCopyChunkRecords) {
    uint32_t records = std::min(kCopyChunkRecords, count - first + 1);
    chunk.resize(uint64_t{records} * header_.record_length);
    uint64_t offset = header_.header_length + uint64_t{first - 1} * header_.record_length;
    if (os::Status read = file_->ReadAt(offset, AsWritableBytes(chunk)); !read.ok()) return Status::FromOs(read);
    out.clear();
    for (uint32_t i = 0; i < records; ++i) {
      std::string_view record = std::string_view(chunk).substr(uint64_t{i} * header_.record_length, header_.record_length);
      if (record[0] == kDeletedFlag) continue;
      out.append(record);
      ++kept;
    }
    if (os::Status written = file->WriteAt(out_offset, AsBytes(out)); !written.ok()) return Status::FromOs(written);
    out_offset += out.size();
  }
  TableHeader packed = header_;
  packed.record_count = kept;
  StampToday(packed);
  std::string file_header = SerializeFileHeader(packed);
  std::string tail(1, kEndOfFile);
  if (os::Status written = file->WriteAt(out_offset, AsBytes(tail)); !written.ok()) return Status::FromOs(written);
  if (os::Status written = file->WriteAt(1, AsBytes(std::string_view(file_header).substr(1, 7))); !written.ok()) {
    return Status::FromOs(written);
  }
  return RewriteWith(std::move(file), beside, packed);
}

Status Table::RewriteWith(std::unique_ptr<os::File> file, const std::string& beside_path, const TableHeader& header) {
  if (Status status = BeginObservers(); !status.ok()) return status;
  // The observers' new keys are in use just before the new table is: whatever fails up to the
  // rename leaves both as they were, and a stop in between leaves the change mark for a repair.
  Status status;
  size_t prepared = 0;
  {
    BesideRecords records(*file, header);
    for (; status.ok() && prepared < observers_.size(); ++prepared) {
      status = Status::FromOs(observers_[prepared]->PrepareRewrite(records));
      if (!status.ok()) observers_[prepared]->AbandonRewrite();
    }
    if (!status.ok()) --prepared;
  }
  for (size_t i = 0; status.ok() && i < observers_.size(); ++i) status = Status::FromOs(observers_[i]->CommitRewrite());
  bool replaced = false;
  if (status.ok()) status = SwapIn(std::move(file), beside_path, header, replaced);
  for (size_t i = 0; i < prepared; ++i) {
    if (replaced) {
      observers_[i]->FinishRewrite();
    } else {
      observers_[i]->AbandonRewrite();
    }
  }
  EndObservers(true);
  return status;
}

Status Table::Zap() {
  if (Status status = CheckRewritable("zap"); !status.ok()) return status;
  if (Status status = WritePendingAppends(); !status.ok()) return status;
  std::string bytes(header_.header_length, '\0');
  if (os::Status read = file_->ReadAt(0, AsWritableBytes(bytes)); !read.ok()) return Status::FromOs(read);
  TableHeader zapped = header_;
  zapped.record_count = 0;
  StampToday(zapped);
  std::string file_header = SerializeFileHeader(zapped);
  std::copy(file_header.begin() + 1, file_header.begin() + 8, bytes.begin() + 1);
  bytes.push_back(kEndOfFile);

  std::string beside = BesidePath(path_);
  RemoveOnExit beside_cleanup{env_, beside};
  std::unique_ptr<os::File> file;
  if (os::Status opened = env_->OpenFile(beside, NewFileOptions(), file); !opened.ok()) return Status::FromOs(opened);
  if (os::Status written = file->WriteAt(0, AsBytes(bytes)); !written.ok()) return Status::FromOs(written);
  if (Status status = RewriteWith(std::move(file), beside, zapped); !status.ok()) return status;

  // The empty table no longer points into the memo file, so replacing it now is safe at any
  // point; the table is held exclusively again, so nobody reaches the memo file meanwhile.
  if (memo_) {
    uint32_t block_size = memo_->block_size();
    std::string memo_path = MemoPathFor(path_);
    memo_.reset();
    Status installed = InstallEmptyMemo(env_, memo_path, block_size);
    Status reopened = MemoFile::Open(env_, memo_path, ExclusiveOptions(), memo_);
    if (!installed.ok()) return installed;
    if (!reopened.ok()) return reopened;
  }
  return Status::Ok();
}

namespace {

// Writes the swap of `rebuilt` into `table_path` beside it and installs it: the new memo file
// (`old_memo`'s bytes when given, then the rebuilt table's memos, so the old table's references
// stay good in it) and the new table. `release` runs once everything is written, right before the
// stale index is removed and the files are renamed.
Status SwapRebuilt(os::Env* env, const std::string& table_path, Table& rebuilt, os::File* old_memo,
                   uint32_t block_size, const std::function<void()>& release) {
  const TableHeader header = rebuilt.header();
  const std::string memo_path = Table::MemoPathFor(table_path);
  const std::string memo_beside = BesidePath(memo_path);
  RemoveOnExit memo_beside_cleanup{env, memo_beside};
  std::unique_ptr<MemoFile> new_memo;
  if (header.HasMemoFields()) {
    std::unique_ptr<os::File> file;
    if (os::Status opened = env->OpenFile(memo_beside, NewFileOptions(), file); !opened.ok()) {
      return Status::FromOs(opened);
    }
    uint64_t copied = 0;
    if (old_memo != nullptr) {
      std::string buffer(1 << 16, '\0');
      for (;;) {
        size_t got = 0;
        if (os::Status read = old_memo->ReadSomeAt(copied, AsWritableBytes(buffer), got); !read.ok()) {
          return Status::FromOs(read);
        }
        if (got == 0) break;
        if (os::Status written = file->WriteAt(copied, AsBytes(std::string_view(buffer).substr(0, got)));
            !written.ok()) {
          return Status::FromOs(written);
        }
        copied += got;
      }
    }
    if (copied == 0) {
      if (os::Status written = file->WriteAt(0, AsBytes(MemoFile::EmptyFile(block_size))); !written.ok()) {
        return Status::FromOs(written);
      }
    }
    new_memo = std::make_unique<MemoFile>(std::move(file), block_size);
  }

  // The rebuilt records, with their memo references moved into the new memo file.
  uint32_t count = 0;
  if (Status status = rebuilt.RecordCount(count); !status.ok()) return status;
  TableHeader new_header = header;
  new_header.record_count = count;
  new_header.table_flags &= static_cast<uint8_t>(~kFlagStructuralIndex);
  StampToday(new_header);
  std::string beside = BesidePath(table_path);
  RemoveOnExit beside_cleanup{env, beside};
  std::unique_ptr<os::File> file;
  if (os::Status opened = env->OpenFile(beside, NewFileOptions(), file); !opened.ok()) return Status::FromOs(opened);
  std::string out = SerializeHeader(new_header);
  uint64_t out_offset = 0;
  std::string record;
  std::string memo_text;
  for (uint32_t number = 1; number <= count; ++number) {
    if (Status status = rebuilt.ReadRecord(number, record); !status.ok()) return status;
    for (const Field& field : header.fields) {
      if (field.type != FieldType::kMemo) continue;
      if (Status status = rebuilt.ReadMemo(record, field, memo_text); !status.ok()) return status;
      uint32_t block = 0;
      if (Status status = new_memo->Append(memo_text, block); !status.ok()) return status;
      WriteMemoBlock(field, record, block);
    }
    out += record;
    if (out.size() >= (1u << 16)) {
      if (os::Status written = file->WriteAt(out_offset, AsBytes(out)); !written.ok()) return Status::FromOs(written);
      out_offset += out.size();
      out.clear();
    }
  }
  out.push_back(kEndOfFile);
  if (os::Status written = file->WriteAt(out_offset, AsBytes(out)); !written.ok()) return Status::FromOs(written);

  release();
  // The stale index goes first: a crash after this leaves the old table without its index,
  // which a reindex restores.
  if (Status status = RemoveIfPresent(env, Table::IndexPathFor(table_path)); !status.ok()) return status;
  // Memo file next: the old table's references stay good in it.
  if (new_memo) {
    std::unique_ptr<os::File> memo_file = new_memo->release_file();
    new_memo.reset();
    if (Status status = Install(env, std::move(memo_file), memo_beside, memo_path); !status.ok()) return status;
  }
  if (Status status = Install(env, std::move(file), beside, table_path); !status.ok()) return status;
  if (!header.HasMemoFields()) return RemoveIfPresent(env, memo_path);
  return Status::Ok();
}

Status RemoveRebuilt(os::Env* env, const std::string& rebuilt_path) {
  if (Status status = RemoveIfPresent(env, rebuilt_path); !status.ok()) return status;
  return RemoveIfPresent(env, Table::MemoPathFor(rebuilt_path));
}

Status OpenRebuilt(os::Env* env, const std::string& rebuilt_path, std::unique_ptr<Table>& rebuilt) {
  OpenOptions options;
  options.mode = OpenMode::kExclusive;
  options.read_only = true;
  return Table::Open(env, rebuilt_path, options, rebuilt);
}

}  // namespace

Status ReplaceTable(os::Env* env, const std::string& table_path, const std::string& rebuilt_path) {
  std::unique_ptr<Table> rebuilt;
  if (Status status = OpenRebuilt(env, rebuilt_path, rebuilt); !status.ok()) return status;

  if (env->FileExists(table_path)) {
    // Refuse early while others use the table; the renames below refuse it again at the moment
    // they happen.
    std::unique_ptr<os::File> old_table;
    if (os::Status opened = env->OpenFile(table_path, ExclusiveOptions(), old_table); !opened.ok()) {
      return InUse(opened, table_path);
    }
  }
  std::unique_ptr<MemoFile> old_memo;
  const std::string memo_path = Table::MemoPathFor(table_path);
  if (rebuilt->header().HasMemoFields() && env->FileExists(memo_path)) {
    os::OpenOptions read_options;
    read_options.share = os::Share::kDenyWrite;
    if (!MemoFile::Open(env, memo_path, read_options, old_memo).ok()) old_memo.reset();
  }
  const uint32_t block_size = old_memo ? old_memo->block_size() : MemoFile::kDefaultBlockSize;
  Status swapped = SwapRebuilt(env, table_path, *rebuilt, old_memo ? &old_memo->file() : nullptr, block_size,
                               [&] { old_memo.reset(); });
  rebuilt.reset();
  if (!swapped.ok()) return swapped;
  return RemoveRebuilt(env, rebuilt_path);
}

Status ReplaceTable(Table& table, const std::string& rebuilt_path) {
  if (Status status = table.CheckRewritable("replace"); !status.ok()) return status;
  std::unique_ptr<Table> rebuilt;
  if (Status status = OpenRebuilt(table.env_, rebuilt_path, rebuilt); !status.ok()) return status;
  return ReplaceTable(table, std::move(rebuilt));
}

Status ReplaceTable(Table& table, std::unique_ptr<Table> rebuilt) {
  if (Status status = table.CheckRewritable("replace"); !status.ok()) return status;
  if (!table.observers_.empty()) {
    return Status::Error(ErrorKind::kInvalidArgument, table.path_, "an index observes the table");
  }
  if (rebuilt->shared()) return Status::Error(ErrorKind::kNeedsExclusive, rebuilt->path_, "replace from a shared open");
  if (Status status = rebuilt->Flush(); !status.ok()) return status;
  os::Env* env = table.env_;
  const std::string rebuilt_path = rebuilt->path_;
  const uint32_t block_size = table.memo_ ? table.memo_->block_size() : MemoFile::kDefaultBlockSize;
  bool released = false;
  Status swapped = SwapRebuilt(env, table.path_, *rebuilt, table.memo_ ? &table.memo_->file() : nullptr, block_size,
                               [&] {
                                 table.memo_.reset();
                                 table.file_.reset();
                                 table.locked_records_.clear();
                                 table.file_locked_ = false;
                                 released = true;
                               });
  rebuilt.reset();
  if (released) {
    // Taken back at once, whichever table the renames left in place.
    Status reopened = Status::FromOs(env->OpenFile(table.path_, ExclusiveOptions(), table.file_));
    if (reopened.ok()) reopened = table.LoadHeader();
    if (reopened.ok() && table.header_.HasMemoFields()) {
      reopened = MemoFile::Open(env, Table::MemoPathFor(table.path_), ExclusiveOptions(), table.memo_);
    }
    if (!reopened.ok()) {
      table.file_.reset();
      table.memo_.reset();
      return swapped.ok() ? reopened : swapped;
    }
  }
  if (!swapped.ok()) return swapped;
  return RemoveRebuilt(env, rebuilt_path);
}

}  // namespace dbf
