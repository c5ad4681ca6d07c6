#include "platform/os/system_info.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace os {
namespace {

// The first line a command prints, without its line end; "" when it fails or prints nothing.
std::string FirstLineOf(const std::string& command) {
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return "";
  char line[512] = {};
  std::string text = fgets(line, sizeof line, pipe) != nullptr ? line : "";
  int status = pclose(pipe);
  if (status != 0) return "";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

TEST(SystemInfoTest, UserNameIsTheLoginNameOrElseTheProcessUser) {
  std::string login = FirstLineOf("/usr/bin/logname");
  std::string expected = login.empty() ? FirstLineOf("/usr/bin/id -un") : login;
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(NetworkUserName(), expected);
}

TEST(SystemInfoTest, HostNameIsTheKernelsHostName) {
  std::ifstream kernel("/proc/sys/kernel/hostname");
  std::string expected;
  std::getline(kernel, expected);
  EXPECT_FALSE(HostName().empty());
  EXPECT_EQ(HostName(), expected);
}

TEST(SystemInfoTest, LocalAddressIsANonLoopbackIPv4AddressOfThisMachine) {
  const std::string address = LocalIPv4Address();
  if (address.empty()) GTEST_SKIP() << "no network interface but the loopback";
  unsigned parts[4];
  char rest = 0;
  ASSERT_EQ(std::sscanf(address.c_str(), "%u.%u.%u.%u%c", &parts[0], &parts[1], &parts[2], &parts[3], &rest), 4)
      << address;
  for (unsigned part : parts) EXPECT_LE(part, 255u) << address;
  EXPECT_NE(address.rfind("127.", 0), 0u) << address;
  std::string all_addresses = " " + FirstLineOf("/usr/bin/hostname -I") + " ";
  if (all_addresses.size() > 2) {
    EXPECT_NE(all_addresses.find(" " + address + " "), std::string::npos) << all_addresses;
  }
}

class SystemInfoTmpDirTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* value = std::getenv("TMPDIR");
    had_value_ = value != nullptr;
    if (had_value_) saved_ = value;
  }
  void TearDown() override {
    if (had_value_) {
      setenv("TMPDIR", saved_.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
  bool had_value_ = false;
  std::string saved_;
};

TEST_F(SystemInfoTmpDirTest, TempFolderFollowsTmpDir) {
  setenv("TMPDIR", "/var/tmp/fondo/", 1);
  EXPECT_EQ(os::TempFolder(), "/var/tmp/fondo");
  setenv("TMPDIR", "", 1);
  EXPECT_EQ(os::TempFolder(), "/tmp");
  unsetenv("TMPDIR");
  EXPECT_EQ(os::TempFolder(), "/tmp");
}

class TinyDiskEnv : public EnvWrapper {
 public:
  using EnvWrapper::EnvWrapper;
  Status GetDiskSpace(const std::string&, DiskSpace& space) override {
    space = {1024, 4096};
    return Status::Ok();
  }
};

TEST(SystemInfoTest, DiskSpaceComesThroughTheEnv) {
  testing_support::TempFolder folder;
  DiskSpace space;
  ASSERT_TRUE(DiskSpaceOf(folder.path().string(), space).ok());
  EXPECT_GT(space.total_bytes, 0u);
  EXPECT_LE(space.free_bytes, space.total_bytes);
  TinyDiskEnv tiny(Env::Default());
  ASSERT_TRUE(DiskSpaceOf(folder.path().string(), space, tiny).ok());
  EXPECT_EQ(space.free_bytes, 1024u);
  EXPECT_EQ(space.total_bytes, 4096u);
}

}  // namespace
}  // namespace os
