#include "platform/os/unshared_read.h"

#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/os/env.h"
#include "support/temp_folder.h"

namespace os {
namespace {

TEST(UnsharedReadTest, ReadsAFileThatAnotherOpenHoldsExclusivelyUpToTheLimit) {
  testing_support::TempFolder folder;
  const std::string path = folder.File("ANA.AcV");
  std::ofstream(path, std::ios::binary) << "0123456789";
  std::unique_ptr<File> held;
  ASSERT_TRUE(Env::Default()->OpenFile(path, {Access::kRead, Share::kExclusive, Create::kOpenExisting}, held).ok());
  std::unique_ptr<File> other;
  ASSERT_EQ(Env::Default()->OpenFile(path, {Access::kRead, Share::kDenyNone, Create::kOpenExisting}, other).kind(),
            ErrorKind::kSharing);

  std::string bytes;
  ASSERT_TRUE(ReadWithoutShareMode(path, 100, bytes).ok());
  EXPECT_EQ(bytes, "0123456789");
  ASSERT_TRUE(ReadWithoutShareMode(path, 4, bytes).ok());
  EXPECT_EQ(bytes, "0123");
  held.reset();
  ASSERT_TRUE(Env::Default()->OpenFile(path, {Access::kRead, Share::kExclusive, Create::kOpenExisting}, other).ok())
      << "the read left no mark behind";

  EXPECT_EQ(ReadWithoutShareMode(folder.File("NADIE.AcV"), 100, bytes).kind(), ErrorKind::kNotFound);
  EXPECT_TRUE(bytes.empty());
}

}  // namespace
}  // namespace os
