#include "platform/kit/app/file_beside.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/file_bytes.h"
#include "support/killing_env.h"
#include "support/refusing_env.h"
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

// Writes `text` beside `target` through `env` in pieces of a hundred bytes, as a document writer
// does; the reason why it failed, or "" when the file took its place.
QString WriteThrough(os::Env& env, const fs::path& target, const std::string& text) {
  kit::FileBeside file(QString::fromStdString(target.string()), &env);
  if (!file.Open()) return file.reason();
  for (size_t at = 0; at < text.size(); at += 100) {
    const std::string piece = text.substr(at, 100);
    if (file.device()->write(piece.data(), qint64(piece.size())) < 0) break;
  }
  return file.PutInPlace() ? QString() : file.reason();
}

// A failure anywhere on the way (the first block, the last bytes, the rename) keeps the older file
// byte for byte, leaves no temporary file and says why in Spanish.
TEST(FileBesideTest, AFailedWriteKeepsTheOlderFileLeavesNothingAndSaysWhy) {
  const QString no_space = QStringLiteral("No hay espacio suficiente en el disco");
  const QString too_big = QStringLiteral("El archivo excede el tamaño permitido");
  struct Case {
    int error;
    uint64_t allowed;
    int rename_error;
    QString said;
  };
  const Case cases[] = {
      {ENOSPC, 1000, 0, no_space},
      {EDQUOT, 70000, 0, no_space},
      {EFBIG, 199999, 0, too_big},
      {EIO, 0, 0, qt_error_string(EIO)},
      {ENOSPC, UINT64_MAX, EIO, qt_error_string(EIO)},
  };
  const std::string text(200000, 'n');
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.error) + " after " + std::to_string(c.allowed));
    testing_support::TempFolder folder;
    const fs::path older = folder.path() / "Vale.PDF";
    testing_support::WriteWholeFile(older.string(), "%PDF-1.4 anterior");
    testing_support::RefusingEnv env(c.error, c.allowed, c.rename_error);
    const QString said = WriteThrough(env, older, text);
    EXPECT_EQ(said, c.said);
    EXPECT_FALSE(said.contains(QStringLiteral("Unknown")));
    EXPECT_EQ(ReadWholeFile(older.string()), "%PDF-1.4 anterior");
    EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"Vale.PDF"});
  }
}

// Past the process's file-size limit a write fails as an error: the program lives on, keeps the
// older file and says so. A child process takes the limit, as a user's session would set it.
TEST(FileBesideTest, AFileSizeLimitFailsTheWriteAndTheProgramLivesOn) {
  testing_support::TempFolder folder;
  const fs::path older = folder.path() / "Vale.PDF";
  testing_support::WriteWholeFile(older.string(), "%PDF-1.4 anterior");
  const int exit_code = testing_support::RunInChild([&] {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 4096;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
    const QString said = WriteThrough(*os::Env::Default(), older, std::string(100000, 'g'));
    return said == QStringLiteral("El archivo excede el tamaño permitido") ? 0 : 1;
  });
  EXPECT_EQ(exit_code, 0) << "a negative code is the signal that ended the child";
  EXPECT_EQ(ReadWholeFile(older.string()), "%PDF-1.4 anterior");
  EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"Vale.PDF"});
}

// A title made a file name: nothing that leaves the folder, hides the file or that a file name
// cannot hold.
TEST(FileBesideTest, PlainFileNameKeepsOneNameOfTheFolder) {
  const std::pair<const char*, const char*> cases[] = {
      {"  Gastos: 12/2026 <Caja> ... ", "Gastos_ 12_2026 _Caja_"},
      {"../etc/passwd", "_etc_passwd"},
      {"a\\b*c?d\"e|f", "a_b_c_d_e_f"},
      {"uno\tdos\r\n", "uno_dos__"},
      {".oculto", "oculto"},
      {"Ventas...", "Ventas"},
      {"v1..2", "v1.2"},
      {"Impresi\xC3\xB3n de Vista", "Impresi\xC3\xB3n de Vista"},
      {" . .. ", ""},
      {"", ""},
  };
  for (const auto& [name, plain] : cases) {
    EXPECT_EQ(kit::PlainFileName(QString::fromUtf8(name)), QString::fromUtf8(plain)) << name;
  }
  EXPECT_EQ(kit::PlainFileName(QString(130, QLatin1Char('x')) + QStringLiteral(" ")), QString(120, QLatin1Char('x')));
}

}  // namespace
