#include "platform/kit/app/file_beside.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

bool Write(const QString& target, const char* text) {
  kit::FileBeside file(target);
  if (!file.Open()) return false;
  file.device()->write(text);
  return file.PutInPlace();
}

TEST(FileBesideTest, PutsTheFileInPlaceWholeWithTheOlderFilesPermissions) {
  testing_support::TempFolder folder;
  const fs::path older = folder.path() / "Vale.PDF";
  std::ofstream(older) << "antes";
  fs::permissions(older, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(Write(QString::fromStdString(older.string()), "despues"));
  EXPECT_EQ(ReadAll(older), "despues");
  EXPECT_EQ(fs::status(older).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  // A new file is readable by all and writable by its owner.
  const fs::path fresh = folder.path() / "Nuevo.pdf";
  ASSERT_TRUE(Write(QString::fromStdString(fresh.string()), "nuevo"));
  EXPECT_EQ(ReadAll(fresh), "nuevo");
  EXPECT_EQ(fs::status(fresh).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(Names(folder.path()).size(), 2u);
}

TEST(FileBesideTest, ADroppedOrRefusedWritingKeepsTheOlderFileAndLeavesNothing) {
  testing_support::TempFolder folder;
  const fs::path older = folder.path() / "Vale.PDF";
  std::ofstream(older) << "antes";
  {
    kit::FileBeside dropped(QString::fromStdString(older.string()));
    ASSERT_TRUE(dropped.Open());
    dropped.device()->write("a medias");
  }
  EXPECT_EQ(ReadAll(older), "antes");
  EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"Vale.PDF"});

  // The target is a folder that holds a file: the rename is refused and the written file goes.
  const fs::path taken = folder.path() / "Ocupado";
  fs::create_directories(taken / "dentro");
  kit::FileBeside refused(QString::fromStdString(taken.string()));
  ASSERT_TRUE(refused.Open());
  refused.device()->write("nada");
  EXPECT_FALSE(refused.PutInPlace());
  EXPECT_FALSE(refused.reason().isEmpty());
  EXPECT_TRUE(fs::is_directory(taken / "dentro"));
  EXPECT_EQ(Names(folder.path()).size(), 2u);

  // A missing folder is refused at the start.
  kit::FileBeside nowhere(QString::fromStdString((folder.path() / "falta" / "x.pdf").string()));
  EXPECT_FALSE(nowhere.Open());
  EXPECT_FALSE(nowhere.reason().isEmpty());
}

}  // namespace
