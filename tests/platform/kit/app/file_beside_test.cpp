#include "platform/kit/app/file_beside.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/kit/app/held_file.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadWholeFile;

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
  EXPECT_EQ(ReadWholeFile(older.string()), "despues");
  EXPECT_EQ(fs::status(older).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  // A new file gets what the umask gives any new file; while it is written it is its owner's.
  const fs::path fresh = folder.path() / "Nuevo.pdf";
  const mode_t saved_mask = ::umask(027);
  fs::perms while_written = fs::perms::unknown;
  bool placed = false;
  {
    kit::FileBeside file(QString::fromStdString(fresh.string()));
    if (file.Open()) {
      while_written = fs::status(file.name().toStdString()).permissions();
      file.device()->write("nuevo");
      placed = file.PutInPlace();
    }
  }
  ::umask(saved_mask);
  ASSERT_TRUE(placed);
  EXPECT_EQ(while_written, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(ReadWholeFile(fresh.string()), "nuevo");
  EXPECT_EQ(fs::status(fresh).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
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
  EXPECT_EQ(ReadWholeFile(older.string()), "antes");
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

// Writes `text` in pieces of four bytes, as a document writer does, holding at most `held` bytes.
bool WriteHeld(const fs::path& target, const std::string& text, std::int64_t held = kit::HeldFile::kHeldBytes) {
  kit::HeldFile file(QString::fromStdString(target.string()), held);
  if (!file.Open()) return false;
  for (size_t at = 0; at < text.size(); at += 4) {
    if (file.device()->write(text.substr(at, 4).c_str(), qint64(text.substr(at, 4).size())) < 0) return false;
  }
  return file.PutInPlace();
}

TEST(HeldFileTest, WritesTheWholeFileOverTheOlderOneOrBesideIt) {
  testing_support::TempFolder folder;
  const fs::path older = folder.path() / "Vale.PDF";
  std::ofstream(older) << "la version anterior, mas larga";
  fs::permissions(older, fs::perms::owner_read | fs::perms::owner_write);
  {
    kit::HeldFile dropped(QString::fromStdString(older.string()));
    ASSERT_TRUE(dropped.Open());
    dropped.device()->write("a medias");
  }
  EXPECT_EQ(ReadWholeFile(older.string()), "la version anterior, mas larga");

  struct Case {
    const char* name;
    std::string text;
    std::int64_t held;
  };
  const std::vector<Case> cases = {
      {"Vale.PDF", "en su lugar", kit::HeldFile::kHeldBytes},
      {"Vale.PDF", "mas largo que lo que se guarda en memoria", 8},
      {"Nuevo.pdf", "un archivo nuevo", kit::HeldFile::kHeldBytes},
      {"Grande.pdf", std::string(100, 'g'), 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + std::string(" ") + std::to_string(c.held));
    ASSERT_TRUE(WriteHeld(folder.path() / c.name, c.text, c.held));
    EXPECT_EQ(ReadWholeFile((folder.path() / c.name).string()), c.text);
  }
  EXPECT_EQ(fs::status(older).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  std::vector<std::string> names = Names(folder.path());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Grande.pdf", "Nuevo.pdf", "Vale.PDF"}));

  // A link is replaced by the file, and what it led to stays as it was.
  const fs::path link = folder.path() / "Enlace.pdf";
  fs::create_symlink(folder.path() / "Nuevo.pdf", link);
  ASSERT_TRUE(WriteHeld(link, "en lugar del enlace"));
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_EQ(ReadWholeFile(link.string()), "en lugar del enlace");
  EXPECT_EQ(ReadWholeFile((folder.path() / "Nuevo.pdf").string()), "un archivo nuevo");

  // A folder that is not there is refused at the start.
  kit::HeldFile nowhere(QString::fromStdString((folder.path() / "falta" / "x.pdf").string()));
  EXPECT_FALSE(nowhere.Open());
  EXPECT_FALSE(nowhere.reason().isEmpty());
}

}  // namespace
