#include "platform/os/share_mode.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/os/env.h"
#include "support/temp_folder.h"

namespace os {
namespace {

using testing_support::TempFolder;

Status OpenShared(const std::string& path, Access access, Share share, std::unique_ptr<File>& file) {
  return Env::Default()->OpenFile(path, {access, share, Create::kOpenExisting}, file);
}

class ShareModeTest : public testing::Test {
 protected:
  void SetUp() override { std::ofstream(path_) << "data"; }
  TempFolder folder_;
  std::string path_ = folder_.File("Params.dbf");
};

// The Windows rule: a second open is refused when its access is denied by the first open's
// share mode, or when its own share mode denies an access the first open has. Every open here
// reads (there is no write-only access).
TEST_F(ShareModeTest, SecondOpenInTheSameProcessFollowsTheWindowsRule) {
  struct Case {
    Access first_access;
    Share first_share;
    Access second_access;
    Share second_share;
    bool second_opens;
  } cases[] = {
      {Access::kRead, Share::kDenyNone, Access::kRead, Share::kDenyNone, true},
      {Access::kReadWrite, Share::kDenyNone, Access::kReadWrite, Share::kDenyNone, true},
      {Access::kRead, Share::kExclusive, Access::kRead, Share::kDenyNone, false},
      {Access::kRead, Share::kExclusive, Access::kReadWrite, Share::kDenyNone, false},
      {Access::kRead, Share::kDenyNone, Access::kRead, Share::kExclusive, false},
      {Access::kReadWrite, Share::kExclusive, Access::kRead, Share::kDenyNone, false},
      {Access::kRead, Share::kDenyWrite, Access::kRead, Share::kDenyNone, true},
      {Access::kRead, Share::kDenyWrite, Access::kReadWrite, Share::kDenyNone, false},
      {Access::kRead, Share::kDenyWrite, Access::kRead, Share::kDenyWrite, true},
      {Access::kReadWrite, Share::kDenyNone, Access::kRead, Share::kDenyWrite, false},
      {Access::kReadWrite, Share::kDenyWrite, Access::kRead, Share::kDenyNone, true},
      {Access::kReadWrite, Share::kDenyWrite, Access::kRead, Share::kDenyWrite, false},
      {Access::kRead, Share::kDenyRead, Access::kRead, Share::kDenyNone, false},
      {Access::kRead, Share::kDenyNone, Access::kReadWrite, Share::kDenyRead, false},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(index++));
    std::unique_ptr<File> first, second;
    ASSERT_TRUE(OpenShared(path_, c.first_access, c.first_share, first).ok());
    Status status = OpenShared(path_, c.second_access, c.second_share, second);
    if (c.second_opens) {
      EXPECT_TRUE(status.ok()) << status.ToString();
    } else {
      EXPECT_EQ(status.kind(), ErrorKind::kSharing);
      EXPECT_EQ(status.os_error(), kSharingViolation);
      EXPECT_EQ(second, nullptr);
    }
    // Once the first open is closed, the second's wish is granted.
    second.reset();
    first.reset();
    EXPECT_TRUE(OpenShared(path_, c.second_access, c.second_share, second).ok());
  }
}

TEST_F(ShareModeTest, RefusedOpenLeavesNoMarkAndTruncatesNothing) {
  std::unique_ptr<File> reader, refused, exclusive;
  ASSERT_TRUE(OpenShared(path_, Access::kRead, Share::kDenyWrite, reader).ok());
  Status status = Env::Default()->OpenFile(path_, {Access::kReadWrite, Share::kExclusive, Create::kTruncate}, refused);
  EXPECT_EQ(status.kind(), ErrorKind::kSharing);
  uint64_t size = 0;
  ASSERT_TRUE(reader->Size(size).ok());
  EXPECT_EQ(size, 4u);
  reader.reset();
  EXPECT_TRUE(OpenShared(path_, Access::kRead, Share::kExclusive, exclusive).ok());
}

// Runs body in a child process and answers its exit code.
template <typename Body>
int InChild(Body body) {
  pid_t child = fork();
  if (child == 0) _exit(body());
  int wait_status = 0;
  if (child < 0 || waitpid(child, &wait_status, 0) != child || !WIFEXITED(wait_status)) return -1;
  return WEXITSTATUS(wait_status);
}

TEST_F(ShareModeTest, ReadOnlyExclusiveOpenExcludesOtherProcesses) {
  std::unique_ptr<File> logged_in;
  ASSERT_TRUE(OpenShared(path_, Access::kRead, Share::kExclusive, logged_in).ok());
  int child_saw = InChild([&] {
    std::unique_ptr<File> other;
    Status status = OpenShared(path_, Access::kRead, Share::kDenyNone, other);
    return status.kind() == ErrorKind::kSharing ? status.os_error() : 0;
  });
  EXPECT_EQ(child_saw, kSharingViolation);
}

TEST_F(ShareModeTest, OpenHeldByAnotherProcessExcludesUntilItCloses) {
  int to_child[2], to_parent[2];
  ASSERT_EQ(pipe(to_child), 0);
  ASSERT_EQ(pipe(to_parent), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::unique_ptr<File> own;
    char answer = OpenShared(path_, Access::kReadWrite, Share::kDenyWrite, own).ok() ? 'y' : 'n';
    char go = 0;
    if (write(to_parent[1], &answer, 1) != 1 || read(to_child[0], &go, 1) != 1) _exit(2);
    own.reset();
    _exit(0);
  }
  char answer = 0;
  ASSERT_EQ(read(to_parent[0], &answer, 1), 1);
  ASSERT_EQ(answer, 'y');

  std::unique_ptr<File> writer, reader;
  EXPECT_EQ(OpenShared(path_, Access::kReadWrite, Share::kDenyNone, writer).kind(), ErrorKind::kSharing);
  EXPECT_TRUE(OpenShared(path_, Access::kRead, Share::kDenyNone, reader).ok());
  reader.reset();

  ASSERT_EQ(write(to_child[1], "g", 1), 1);
  int wait_status = 0;
  ASSERT_EQ(waitpid(child, &wait_status, 0), child);
  EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0);
  EXPECT_TRUE(OpenShared(path_, Access::kReadWrite, Share::kExclusive, writer).ok());
  for (int fd : {to_child[0], to_child[1], to_parent[0], to_parent[1]}) close(fd);
}

TEST_F(ShareModeTest, RacingExclusiveOpensNeverBothSucceed) {
  std::atomic<int> holders{0};
  std::atomic<int> overlaps{0};
  std::atomic<int> successes{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int round = 0; round < 1000; ++round) {
        std::unique_ptr<File> file;
        if (!OpenShared(path_, Access::kRead, Share::kExclusive, file).ok()) continue;
        if (holders.fetch_add(1) != 0) overlaps.fetch_add(1);
        successes.fetch_add(1);
        std::this_thread::yield();  // hold the file a little while others try
        holders.fetch_sub(1);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_GT(successes.load(), 0);
}

TEST(ShareModeFileSystemTest, FlockMarksAreLeftOutOnNetworkFileSystems) {
  const struct {
    long type;
    bool safe;
  } cases[] = {
      {0xEF53, true},        // ext4
      {0x01021994, true},    // tmpfs
      {0x58465342, true},    // xfs
      {0x6969, false},       // NFS
      {0x517B, false},       // SMB
      {0xFF534D42, false},   // CIFS
      {0xFE534D42, false},   // SMB2
  };
  for (const auto& c : cases) EXPECT_EQ(FlockMarksSafe(c.type), c.safe) << std::hex << c.type;
}

}  // namespace
}  // namespace os
