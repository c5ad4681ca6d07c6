#include "helpers/vbitacora.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include <gtest/gtest.h>

#include "helpers/vappdata.h"
#include "platform/xbase/dates.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace {

using testing_support::ReadWholeFile;
using testing_support::TempFolder;
using xbase::Value;

// The text with every digit turned into "9", to compare against a pattern of fixed shape.
std::string Shape(std::string text) {
  for (char& c : text) {
    if (c >= '0' && c <= '9') c = '9';
  }
  return text;
}

std::string TodayInName() {
  const std::string key = xbase::DateToKey(xbase::Today());
  return key.substr(0, 4) + "-" + key.substr(4, 2) + "-" + key.substr(6, 2);
}

class vBitacoraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAppData();
    AppData().AddData("DIR_Usuarios", Value::Text(folder_.path().string() + "/Usuarios\\"));
  }
  void TearDown() override { ResetAppData(); }

  std::shared_ptr<vBitacora> NewLog(std::string_view owner) {
    auto log = std::make_shared<vBitacora>();
    log->New(owner);
    return log;
  }
  std::string LogPath(const std::string& owner) const {
    return folder_.File("Usuarios/Bitacoras/" + owner + "(" + TodayInName() + ").txt");
  }

  TempFolder folder_;
};

TEST_F(vBitacoraTest, NewCreatesTheDailyFileWithItsHeaderOnce) {
  auto log = NewLog("JUAN");
  EXPECT_EQ(log->Get("cFileLog").text(), "JUAN(" + TodayInName() + ").txt");
  const std::string header = ReadWholeFile(LogPath("JUAN"));
  // "Bitácora: dd/mm/yyyy-hh:mm:ss" in code page 1252.
  EXPECT_EQ(Shape(header), "Bit\xE1" "cora: 99/99/9999-99:99:99\r\n");
  log->Action(Value::Text("entró"));
  // A second login the same day keeps the header and the lines.
  auto again = NewLog("JUAN");
  again->Action();
  const std::string text = ReadWholeFile(LogPath("JUAN"));
  EXPECT_EQ(text.find(header), 0u);
  EXPECT_EQ(Shape(text.substr(header.size())), "99:99:99: entró\r\n99:99:99: -----\r\n");

  again->Reset();
  EXPECT_EQ(ReadWholeFile(LogPath("JUAN")).find("\r\n"), ReadWholeFile(LogPath("JUAN")).size() - 2);
}

TEST_F(vBitacoraTest, DefaultNameKeepsItsOwnExtensionAndListsJoinByBlanks) {
  auto log = std::make_shared<vBitacora>();
  log->New();
  EXPECT_EQ(log->Get("cFileLog").text(), "Bitacora.txt(" + TodayInName() + ").txt");
  Value list = Value::NewArray();
  list.array() = {Value::Text("Alta"), Value::Integer(5), Value::Text("x")};
  log->Action(list);
  EXPECT_NE(ReadWholeFile(LogPath("Bitacora.txt")).find(": Alta 5 x\r\n"), std::string::npos);
}

// Stations that write at the same time keep every line: each line is appended in one piece.
TEST_F(vBitacoraTest, WritersInSeveralProcessesLoseNoLine) {
  NewLog("ANA");
  constexpr int kWriters = 4;
  constexpr int kLines = 200;
  std::vector<pid_t> children;
  for (int writer = 0; writer < kWriters; ++writer) {
    const pid_t pid = fork();
    if (pid == 0) {
      auto log = std::make_shared<vBitacora>();
      log->New("ANA");
      for (int line = 0; line < kLines; ++line) log->Action(Value::Text("w" + std::to_string(writer) + "-" + std::to_string(line)));
      _exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::string text = ReadWholeFile(LogPath("ANA"));
  size_t lines = 0;
  for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
  EXPECT_EQ(lines, size_t(1 + kWriters * kLines));
  for (int writer = 0; writer < kWriters; ++writer) {
    EXPECT_NE(text.find(": w" + std::to_string(writer) + "-" + std::to_string(kLines - 1) + "\r\n"), std::string::npos);
  }
}

TEST_F(vBitacoraTest, DebugFileIsResetAndAppendedTo) {
  const std::string path = folder_.File("debug.txt");
  EXPECT_EQ(VFILELOGDEBUG(path, true), path);
  EXPECT_EQ(ReadWholeFile(path), "Debug\r\n");
  Value list = Value::NewArray();
  list.array() = {Value::Text("a"), Value::Text("b")};
  VLOGDEBUG(list);
  VLOGDEBUG();
  EXPECT_EQ(ReadWholeFile(path), "Debug\r\na b\r\n-----\r\n");
  VFILELOGDEBUG(path);  // without lReset the content stays
  VLOGDEBUG(Value::Text("c"));
  EXPECT_EQ(ReadWholeFile(path), "Debug\r\na b\r\n-----\r\nc\r\n");
}

TEST_F(vBitacoraTest, DefaultDebugFileIsInTheProgramFolder) {
  const std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::current_path(folder_.path());
  const std::string name = VFILELOGDEBUG("", true);
  std::filesystem::current_path(saved);
  EXPECT_EQ(std::filesystem::path(name), folder_.path() / "bitacora.txt");
  EXPECT_EQ(ReadWholeFile(folder_.File("bitacora.txt")), "Debug\r\n");
}

}  // namespace
