#include "platform/os/env.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace os {
namespace {

using testing_support::ReadWholeFile;
using testing_support::TempFolder;

std::span<const std::byte> Bytes(std::string_view text) { return std::as_bytes(std::span(text.data(), text.size())); }

void WriteWhole(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::unique_ptr<File> Open(const std::string& path, Access access, Create create = Create::kOpenOrCreate) {
  std::unique_ptr<File> file;
  Status status = Env::Default()->OpenFile(path, {access, Share::kDenyNone, create}, file);
  EXPECT_TRUE(status.ok()) << status.ToString();
  return file;
}

class EnvTest : public testing::Test {
 protected:
  Env* env_ = Env::Default();
  TempFolder folder_;
};

TEST_F(EnvTest, WritesAndReadsAtOffsets) {
  auto file = Open(folder_.File("data.bin"), Access::kReadWrite);
  ASSERT_TRUE(file->WriteAt(0, Bytes("0123456789")).ok());
  ASSERT_TRUE(file->WriteAt(4, Bytes("ab")).ok());
  ASSERT_TRUE(file->WriteAt(12, Bytes("Z")).ok());  // leaves a hole of zero bytes
  uint64_t size = 0;
  ASSERT_TRUE(file->Size(size).ok());
  EXPECT_EQ(size, 13u);
  ASSERT_TRUE(file->Sync().ok());
  EXPECT_EQ(ReadWholeFile(folder_.File("data.bin")), std::string("0123ab6789\0\0Z", 13));

  std::byte buffer[4];
  ASSERT_TRUE(file->ReadAt(3, buffer).ok());
  EXPECT_EQ(std::memcmp(buffer, "3ab6", 4), 0);

  Status past_end = file->ReadAt(11, buffer);
  EXPECT_EQ(past_end.kind(), ErrorKind::kTruncated);
  size_t bytes_read = 99;
  ASSERT_TRUE(file->ReadSomeAt(11, buffer, bytes_read).ok());
  EXPECT_EQ(bytes_read, 2u);
  ASSERT_TRUE(file->ReadSomeAt(20, buffer, bytes_read).ok());
  EXPECT_EQ(bytes_read, 0u);

  ASSERT_TRUE(file->Truncate(5).ok());
  ASSERT_TRUE(file->Size(size).ok());
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(file->path(), folder_.File("data.bin"));
}

TEST_F(EnvTest, CreateModes) {
  const std::string path = folder_.File("Params.dbf");
  std::unique_ptr<File> file;
  struct Case {
    const char* name;
    Access access;
    Create create;
    bool file_there_before;
    ErrorKind expected;
    const char* content_after;
  } cases[] = {
      {"existing missing", Access::kRead, Create::kOpenExisting, false, ErrorKind::kNotFound, nullptr},
      {"existing there", Access::kRead, Create::kOpenExisting, true, ErrorKind::kOk, "old"},
      {"open-or-create missing", Access::kRead, Create::kOpenOrCreate, false, ErrorKind::kOk, ""},
      {"open-or-create there", Access::kReadWrite, Create::kOpenOrCreate, true, ErrorKind::kOk, "old"},
      {"new missing", Access::kReadWrite, Create::kCreateNew, false, ErrorKind::kOk, ""},
      {"new there", Access::kReadWrite, Create::kCreateNew, true, ErrorKind::kExists, "old"},
      {"truncate there", Access::kReadWrite, Create::kTruncate, true, ErrorKind::kOk, ""},
      {"truncate missing", Access::kReadWrite, Create::kTruncate, false, ErrorKind::kOk, ""},
      {"truncate read-only", Access::kRead, Create::kTruncate, true, ErrorKind::kInvalid, "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(path.c_str());
    if (c.file_there_before) WriteWhole(path, "old");
    Status status = env_->OpenFile(path, {c.access, Share::kDenyNone, c.create}, file);
    EXPECT_EQ(status.kind(), c.expected) << status.ToString();
    EXPECT_EQ(file != nullptr, status.ok());
    file.reset();
    if (c.content_after == nullptr) {
      EXPECT_FALSE(env_->FileExists(path));
    } else {
      EXPECT_EQ(ReadWholeFile(path), c.content_after);
    }
  }
}

TEST_F(EnvTest, RefusesWritesThroughAReadOnlyOpenAndOpeningAFolder) {
  WriteWhole(folder_.File("a.txt"), "abc");
  auto file = Open(folder_.File("a.txt"), Access::kRead);
  EXPECT_EQ(file->WriteAt(0, Bytes("x")).kind(), ErrorKind::kAccess);
  EXPECT_EQ(file->Truncate(0).kind(), ErrorKind::kAccess);
  EXPECT_EQ(ReadWholeFile(folder_.File("a.txt")), "abc");

  std::unique_ptr<File> folder_file;
  EXPECT_EQ(env_->OpenFile(folder_.path().string(), {}, folder_file).kind(), ErrorKind::kAccess);
  EXPECT_EQ(env_->OpenFile(folder_.File("no/such/x"), {}, folder_file).kind(), ErrorKind::kNotFound);
  EXPECT_EQ(env_->OpenFile(folder_.File("a.txt") + std::string("\0.bak", 5), {}, folder_file).kind(),
            ErrorKind::kInvalid);
  EXPECT_EQ(env_->OpenFile("", {}, folder_file).kind(), ErrorKind::kInvalid);
}

TEST_F(EnvTest, ByteRangeLocksExcludeOtherOpensOfTheSameProcess) {
  const std::string path = folder_.File("table.dbf");
  auto first = Open(path, Access::kReadWrite);
  auto second = Open(path, Access::kReadWrite);
  const uint64_t record_offset = 0x7FFFFFFE - 5;

  ASSERT_TRUE(first->TryLock(record_offset, 1, LockType::kExclusive).ok());
  Status refused = second->TryLock(record_offset, 1, LockType::kExclusive);
  EXPECT_EQ(refused.kind(), ErrorKind::kLockRefused) << refused.ToString();
  EXPECT_EQ(second->TryLock(record_offset, 1, LockType::kShared).kind(), ErrorKind::kLockRefused);
  EXPECT_TRUE(second->TryLock(record_offset + 1, 1, LockType::kExclusive).ok());  // the next byte is free

  ASSERT_TRUE(first->Unlock(record_offset, 1).ok());
  EXPECT_TRUE(second->TryLock(record_offset, 1, LockType::kShared).ok());
  EXPECT_TRUE(first->TryLock(record_offset, 1, LockType::kShared).ok());  // shared locks coexist
  EXPECT_EQ(first->TryLock(record_offset, 1, LockType::kExclusive).kind(), ErrorKind::kLockRefused);

  second.reset();  // closing releases every lock of that open
  EXPECT_TRUE(first->TryLock(record_offset, 2, LockType::kExclusive).ok());
}

TEST_F(EnvTest, LockArgumentsThatCannotBeHonoured) {
  const std::string path = folder_.File("table.dbf");
  auto writer = Open(path, Access::kReadWrite);
  auto reader = Open(path, Access::kRead);
  EXPECT_EQ(reader->TryLock(10, 1, LockType::kExclusive).kind(), ErrorKind::kAccess);
  EXPECT_TRUE(reader->TryLock(10, 1, LockType::kShared).ok());
  EXPECT_EQ(writer->TryLock(10, 0, LockType::kShared).kind(), ErrorKind::kInvalid);
  EXPECT_EQ(writer->TryLock(0x4000000000000000ULL - 1, 2, LockType::kShared).kind(), ErrorKind::kInvalid);
  EXPECT_EQ(writer->Unlock(0, 0).kind(), ErrorKind::kInvalid);
  EXPECT_EQ(writer->Unlock(0x4000000000000000ULL, 4).kind(), ErrorKind::kInvalid);
}

TEST_F(EnvTest, ByteRangeLocksExcludeOtherProcesses) {
  const std::string path = folder_.File("table.dbf");
  WriteWhole(path, "");
  auto file = Open(path, Access::kReadWrite);
  ASSERT_TRUE(file->TryLock(100, 1, LockType::kExclusive).ok());

  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::unique_ptr<File> own;
    int code = 0;
    if (!Env::Default()->OpenFile(path, {Access::kReadWrite, Share::kDenyNone, Create::kOpenExisting}, own).ok()) {
      code = 1;
    } else if (own->TryLock(100, 1, LockType::kShared).kind() != ErrorKind::kLockRefused) {
      code = 2;
    } else if (!own->TryLock(101, 1, LockType::kExclusive).ok()) {
      code = 3;
    }
    own.reset();
    _exit(code);
  }
  int wait_status = 0;
  ASSERT_EQ(waitpid(child, &wait_status, 0), child);
  ASSERT_TRUE(WIFEXITED(wait_status));
  EXPECT_EQ(WEXITSTATUS(wait_status), 0);
}

TEST_F(EnvTest, RenameReplacesTheTargetUnlessEitherIsOpen) {
  const std::string from = folder_.File("Params.tmp");
  const std::string to = folder_.File("Params.dbf");
  WriteWhole(from, "new");
  WriteWhole(to, "old");
  {
    auto open_target = Open(to, Access::kRead, Create::kOpenExisting);
    Status refused = env_->RenameFile(from, to);
    EXPECT_EQ(refused.kind(), ErrorKind::kSharing);
    EXPECT_EQ(refused.os_error(), kSharingViolation);
  }
  {
    auto open_source = Open(from, Access::kReadWrite, Create::kOpenExisting);
    EXPECT_EQ(env_->RenameFile(from, to).kind(), ErrorKind::kSharing);
  }
  EXPECT_EQ(ReadWholeFile(to), "old");
  ASSERT_TRUE(env_->RenameFile(from, to).ok());
  EXPECT_EQ(ReadWholeFile(to), "new");
  EXPECT_FALSE(env_->FileExists(from));
  EXPECT_TRUE(env_->SyncFolder(folder_.path().string()).ok());
  EXPECT_EQ(env_->RenameFile(from, to).kind(), ErrorKind::kNotFound);
}

TEST_F(EnvTest, RemoveIsRefusedWhileTheFileIsOpen) {
  const std::string path = folder_.File("JUAN.AcV");
  WriteWhole(path, "user");
  {
    std::unique_ptr<File> logged_in;
    ASSERT_TRUE(env_->OpenFile(path, {Access::kRead, Share::kExclusive, Create::kOpenExisting}, logged_in).ok());
    Status refused = env_->RemoveFile(path);
    EXPECT_EQ(refused.kind(), ErrorKind::kSharing);
    EXPECT_EQ(refused.os_error(), kSharingViolation);
    EXPECT_TRUE(env_->FileExists(path));
  }
  EXPECT_TRUE(env_->RemoveFile(path).ok());
  EXPECT_FALSE(env_->FileExists(path));
  EXPECT_EQ(env_->RemoveFile(path).kind(), ErrorKind::kNotFound);
}

TEST_F(EnvTest, FoldersAreCreatedListedAndTold) {
  const std::string deep = folder_.File("Usuarios/Bitacoras/2024");
  ASSERT_TRUE(env_->CreateFolders(deep).ok());
  EXPECT_TRUE(env_->CreateFolders(deep + "/").ok());  // already there
  EXPECT_TRUE(env_->FolderExists(deep));
  EXPECT_FALSE(env_->FileExists(deep));

  WriteWhole(folder_.File("Usuarios/JUAN.AcV"), "12345");
  WriteWhole(folder_.File("Usuarios/ana.acv"), "");
  EXPECT_TRUE(env_->FileExists(folder_.File("Usuarios/JUAN.AcV")));
  EXPECT_FALSE(env_->FolderExists(folder_.File("Usuarios/JUAN.AcV")));
  Status blocked = env_->CreateFolders(folder_.File("Usuarios/JUAN.AcV/x"));
  EXPECT_FALSE(blocked.ok());

  std::vector<FolderEntry> entries;
  ASSERT_TRUE(env_->ListFolder(folder_.File("Usuarios"), entries).ok());
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "Bitacoras");
  EXPECT_TRUE(entries[0].is_folder);
  EXPECT_EQ(entries[1].name, "JUAN.AcV");
  EXPECT_EQ(entries[1].size, 5u);
  EXPECT_FALSE(entries[1].is_folder);
  EXPECT_EQ(entries[2].name, "ana.acv");
  EXPECT_EQ(env_->ListFolder(folder_.File("missing"), entries).kind(), ErrorKind::kNotFound);
  EXPECT_EQ(env_->SyncFolder(folder_.File("missing")).kind(), ErrorKind::kNotFound);
}

TEST_F(EnvTest, FileStampsFollowSizeAndTimeOfChange) {
  const std::string path = folder_.File("Vale.v");
  WriteWhole(path, "Texto(1)");
  FileStamp first;
  ASSERT_TRUE(env_->GetFileStamp(path, first).ok());
  EXPECT_EQ(first.size, 8u);
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(first.modified_ns, int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec);

  // Same size, a later time of change.
  const struct timespec later[2] = {{info.st_mtim.tv_sec + 5, 0}, {info.st_mtim.tv_sec + 5, 123}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
  FileStamp second;
  ASSERT_TRUE(env_->GetFileStamp(path, second).ok());
  EXPECT_EQ(second.size, first.size);
  EXPECT_EQ(second.modified_ns, (int64_t(info.st_mtim.tv_sec) + 5) * 1'000'000'000 + 123);
  EXPECT_FALSE(second == first);

  EXPECT_EQ(env_->GetFileStamp(folder_.File("falta.v"), second).kind(), ErrorKind::kNotFound);
  EXPECT_EQ(env_->GetFileStamp(folder_.path().string(), second).kind(), ErrorKind::kAccess);
}

// The figures df prints for the folder: its size and the space available to this user.
bool DiskFiguresFromDf(const std::string& folder, uint64_t& available, uint64_t& size) {
  std::string command = "/usr/bin/df -B1 --output=avail,size '" + folder + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  char header[256];
  unsigned long long avail_value = 0, size_value = 0;
  bool read = fgets(header, sizeof header, pipe) != nullptr && fscanf(pipe, "%llu %llu", &avail_value, &size_value) == 2;
  pclose(pipe);
  available = avail_value;
  size = size_value;
  return read;
}

TEST_F(EnvTest, DiskSpaceAgreesWithDf) {
  DiskSpace space;
  ASSERT_TRUE(env_->GetDiskSpace(folder_.path().string(), space).ok());
  uint64_t available = 0, size = 0;
  ASSERT_TRUE(DiskFiguresFromDf(folder_.path().string(), available, size));
  EXPECT_EQ(space.total_bytes, size);
  EXPECT_GT(space.total_bytes, 0u);
  EXPECT_LE(space.free_bytes, space.total_bytes);
  // Free space moves as other programs write; it must be near df's figure.
  const uint64_t tolerance = 64ull << 20;
  EXPECT_LT(space.free_bytes > available ? space.free_bytes - available : available - space.free_bytes, tolerance);
  EXPECT_EQ(env_->GetDiskSpace(folder_.File("missing"), space).kind(), ErrorKind::kNotFound);
}

// A wrapper fails one call and keeps every other real.
class FullDiskEnv : public EnvWrapper {
 public:
  using EnvWrapper::EnvWrapper;
  Status GetDiskSpace(const std::string& path, DiskSpace&) override {
    return Status::Error(ErrorKind::kNoSpace, 28, path, "disk space");
  }
};

TEST_F(EnvTest, WrapperFailsOneCallAndForwardsTheRest) {
  FullDiskEnv env(Env::Default());
  DiskSpace space;
  EXPECT_EQ(env.GetDiskSpace(folder_.path().string(), space).kind(), ErrorKind::kNoSpace);
  ASSERT_TRUE(env.CreateFolders(folder_.File("Datos")).ok());
  EXPECT_TRUE(Env::Default()->FolderExists(folder_.File("Datos")));
}

}  // namespace
}  // namespace os
