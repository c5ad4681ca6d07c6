/*
 * Checks that IniFile saves several entries or sections as one change, under a lock file named
 * after the INI with ".lck" added. A save rewrites only the lines it touches. A single name or
 * value that cannot be stored refuses the whole batch. A lock held elsewhere past the configured
 * wait gives kLockRefused and leaves the file as it was. Processes forked onto one file lose no
 * entry. The helpers read raw bytes so CRLF endings compare exactly, and list the folder's names
 * to show what stays beside the INI.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/kit/data/ini_file.h"
#include "support/temp_folder.h"

namespace kit {
namespace {

using testing_support::TempFolder;

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sorted because directory_iterator gives names in no set order, and the tests compare against
// fixed lists.
std::vector<std::string> NamesIn(const TempFolder& folder) {
  std::vector<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(folder.path())) {
    names.push_back(item.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(IniFileLockTest, ManyEntriesAreSavedAtOnceKeepingTheOtherLines) {
  TempFolder folder;
  IniFile ini(folder.File("usuario.cfg"));
  std::ofstream(ini.path(), std::ios::binary) << "; propio\r\n[BROWSES]\r\nFontName=Arial\r\n[Otra]\r\nx=1\r\n";
  // "browses" matches [BROWSES] without regard to case. FontName is replaced in place, and
  // FontSize is inserted after that section's last entry, before [Otra], so the comment line and
  // the other section stay as they were.
  ASSERT_TRUE(ini.WriteEntries("browses", {{"FontName", "Liberation Sans"}, {"FontSize", "12"}}).ok());
  EXPECT_EQ(FileBytes(ini.path()),
            "; propio\r\n[BROWSES]\r\nFontName=Liberation Sans\r\nFontSize=12\r\n[Otra]\r\nx=1\r\n");
  // The lock file stays beside the INI after a successful save, and it is the only extra name.
  EXPECT_EQ(NamesIn(folder), (std::vector<std::string>{"usuario.cfg", "usuario.cfg.lck"}));

  // One entry that cannot be stored: nothing is written.
  const std::string before = FileBytes(ini.path());
  // The first pair is valid but the second name holds '=', so the whole call is refused and even
  // "Bien" is not written.
  EXPECT_EQ(ini.WriteEntries("Vistas", {{"Bien", "0&1"}, {"a=b", "0&1"}}).kind(), os::ErrorKind::kInvalid);
  // A value carrying CRLF and a section header is refused, because storing it would add lines to
  // the file.
  EXPECT_EQ(ini.WriteEntries("Vistas", {{"Mia", "0&1\r\n[DIR]"}}).kind(), os::ErrorKind::kInvalid);
  EXPECT_EQ(FileBytes(ini.path()), before);
}

TEST(IniFileLockTest, SeveralSectionsAreOneChangeAndOneRefusalWritesNothing) {
  TempFolder folder;
  IniFile ini(folder.File("app.ini"));
  std::ofstream(ini.path(), std::ios::binary) << "[LPT]\r\nFondoFijo=HP;No;1;Si\r\n[DIR]\r\nDatos=Datos\\\r\n";
  // LPT exists, so its line is changed in place and Cortes is inserted after its last entry.
  // FUENTES is missing, so it is appended at the end after a blank line, with CRLF endings.
  ASSERT_TRUE(ini.WriteSections({{"LPT", {{"FondoFijo", "Epson;No;2;Si"}, {"Cortes", "Default;No;1;Si"}}},
                                 {"FUENTES", {{"StdNombre", "MS Sans Serif"}}}})
                  .ok());
  EXPECT_EQ(FileBytes(ini.path()),
            "[LPT]\r\nFondoFijo=Epson;No;2;Si\r\nCortes=Default;No;1;Si\r\n[DIR]\r\nDatos=Datos\\\r\n"
            "\r\n[FUENTES]\r\nStdNombre=MS Sans Serif\r\n");
  const std::string before = FileBytes(ini.path());
  // Only the FUENTES entry name is invalid, yet the valid LPT change is not written either, as the
  // byte comparison below shows.
  EXPECT_EQ(ini.WriteSections({{"LPT", {{"FondoFijo", "x"}}}, {"FUENTES", {{"Std=Nombre", "y"}}}}).kind(),
            os::ErrorKind::kInvalid);
  EXPECT_EQ(FileBytes(ini.path()), before);
}

TEST(IniFileLockTest, AHeldLockRefusesTheSaveAndKeepsTheFile) {
  TempFolder folder;
  IniFile ini(folder.File("app.ini"));
  std::ofstream(ini.path(), std::ios::binary) << "[Vistas]\r\nA_B=0&1\r\n";
  std::unique_ptr<os::File> holder;
  os::OpenOptions options;
  options.access = os::Access::kReadWrite;
  options.create = os::Create::kOpenOrCreate;
  // A separate handle opens the lock file and takes an exclusive lock on its first byte, which a
  // save must also get.
  ASSERT_TRUE(os::Env::Default()->OpenFile(ini.path() + ".lck", options, holder).ok());
  ASSERT_TRUE(holder->TryLock(0, 1, os::LockType::kExclusive).ok());
  // A short wait makes the refusal come quickly instead of blocking the test.
  ini.set_lock_wait_ms(100);
  EXPECT_EQ(ini.WriteEntries("Vistas", {{"A_C", "0&0"}}).kind(), os::ErrorKind::kLockRefused);
  EXPECT_EQ(FileBytes(ini.path()), "[Vistas]\r\nA_B=0&1\r\n");
  // Closing the handle releases the lock, so the same save then succeeds.
  holder.reset();
  ASSERT_TRUE(ini.WriteEntries("Vistas", {{"A_C", "0&0"}}).ok());
  EXPECT_EQ(ini.ReadString("Vistas", "A_C"), "0&0");
}

// Processes saving entries of one file at the same time each keep every entry they wrote.
TEST(IniFileLockTest, ConcurrentSavesLoseNoEntry) {
  TempFolder folder;
  const std::string path = folder.File("compartido.ini");
  constexpr int kWriters = 4, kSaves = 20;
  std::vector<pid_t> children;
  for (int writer = 0; writer < kWriters; ++writer) {
    // Each writer is a separate process with its own IniFile, so only the file lock orders their
    // saves.
    const pid_t pid = fork();
    if (pid == 0) {
      IniFile ini(path);
      // Each save waits for the lock for as long as the others hold it, however slow a loaded
      // machine makes their saves: this checks that no entry is lost, not how long a save may wait
      // (AHeldLockRefusesTheSaveAndKeepsTheFile checks the refusal).
      ini.set_lock_wait_ms(std::numeric_limits<int>::max());
      int failed = 0;
      for (int save = 0; save < kSaves; ++save) {
        const std::string name = "E" + std::to_string(writer) + "_" + std::to_string(save);
        // Each save adds a name unique to writer and round, and overwrites the writer's own Ultimo
        // entry. Every failed save adds one to the count.
        failed += !ini.WriteEntries("Vistas", {{name, "0&1"}, {"Ultimo" + std::to_string(writer), name}}).ok();
      }
      // The failure count becomes the exit status. _exit keeps the child from running the parent's
      // test teardown.
      _exit(failed);
    }
    children.push_back(pid);
  }
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    // Status 0 means all 20 of this writer's saves succeeded.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::vector<IniEntry> entries = IniFile(path).SectionEntries("Vistas");
  // 4 writers × 20 unique names plus 4 Ultimo entries is 84. A save built on a stale read would
  // drop another writer's entries and leave fewer.
  EXPECT_EQ(entries.size(), size_t(kWriters * kSaves + kWriters));
  EXPECT_EQ(NamesIn(folder).size(), 2u);  // the INI and its lock file
}

}  // namespace
}  // namespace kit
