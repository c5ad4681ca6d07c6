#include "platform/os/debug_output.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace os {
namespace {

using testing_support::ReadWholeFile;
using testing_support::TempFolder;

class DebugOutputTest : public testing::Test {
 protected:
  void TearDown() override {
    SetDebugFile("");
    SetDebugToStandardError(true);
  }
  // What the lines written by `write` put on standard error.
  std::string StandardErrorOf(const std::function<void()>& write) {
    const std::string captured = folder_.File("captured.txt");
    int saved_stderr = dup(STDERR_FILENO);
    int capture = open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(capture, 0);
    dup2(capture, STDERR_FILENO);
    write();
    dup2(saved_stderr, STDERR_FILENO);
    close(saved_stderr);
    close(capture);
    return ReadWholeFile(captured);
  }
  TempFolder folder_;
};

TEST_F(DebugOutputTest, LinesGoToStandardErrorByDefault) {
  const std::string captured = folder_.File("stderr.txt");
  int saved_stderr = dup(STDERR_FILENO);
  int capture = open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(capture, 0);
  ASSERT_EQ(dup2(capture, STDERR_FILENO), STDERR_FILENO);
  DebugOutput("DataFromIni: Error de tipo");
  DebugOutput("Params\n");
  dup2(saved_stderr, STDERR_FILENO);
  close(saved_stderr);
  close(capture);
  EXPECT_EQ(DebugFile(), "");
  EXPECT_EQ(ReadWholeFile(captured), "DataFromIni: Error de tipo\nParams\n");
}

// Standard error speaks UTF-8 and can be switched off; the debug file keeps the bytes as given.
TEST_F(DebugOutputTest, StandardErrorGetsUtf8AndCanBeSilenced) {
  EXPECT_EQ(StandardErrorOf([] {
              DebugOutput("Normalizaci\xF3n: a\xF1o");
              DebugOutput("ya en UTF-8: a\xC3\xB1o");
            }),
            "Normalizaci\xC3\xB3n: a\xC3\xB1o\nya en UTF-8: a\xC3\xB1o\n");
  SetDebugToStandardError(false);
  EXPECT_FALSE(DebugToStandardError());
  EXPECT_EQ(StandardErrorOf([] { DebugOutput("Nuevo: 1"); }), "");
  const std::string path = folder_.File("debug.log");
  SetDebugFile(path);
  DebugOutput("a\xF1o");
  EXPECT_EQ(ReadWholeFile(path), "a\xF1o\n");
}

TEST_F(DebugOutputTest, LinesAreAppendedToTheDebugFile) {
  const std::string path = folder_.File("debug.log");
  std::ofstream(path) << "earlier\n";
  SetDebugFile(path);
  EXPECT_EQ(DebugFile(), path);
  DebugOutput("one");
  DebugOutput("");
  DebugOutput("two\r\n");
  EXPECT_EQ(ReadWholeFile(path), "earlier\none\n\ntwo\r\n");

  const std::string created = folder_.File("new.log");
  SetDebugFile(created);
  DebugOutput("first");
  EXPECT_EQ(ReadWholeFile(created), "first\n");
  SetDebugFile(folder_.File("no/such/folder/x.log"));
  DebugOutput("lost without a crash");
}

TEST_F(DebugOutputTest, LinesOfSeveralProcessesNeverInterleave) {
  const std::string path = folder_.File("shared.log");
  SetDebugFile(path);
  constexpr int kProcesses = 4;
  constexpr int kLines = 200;
  constexpr size_t kLineLength = 3000;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const std::string line(kLineLength, static_cast<char>('A' + p));
      for (int i = 0; i < kLines; ++i) DebugOutput(line);
      _exit(0);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int wait_status = 0;
    ASSERT_EQ(waitpid(child, &wait_status, 0), child);
  }
  std::istringstream lines(ReadWholeFile(path));
  std::map<char, int> count_by_writer;
  std::string line;
  while (std::getline(lines, line)) {
    ASSERT_EQ(line.size(), kLineLength);
    ASSERT_EQ(line.find_first_not_of(line[0]), std::string::npos) << "a line mixes two writers";
    ++count_by_writer[line[0]];
  }
  ASSERT_EQ(count_by_writer.size(), static_cast<size_t>(kProcesses));
  for (const auto& [writer, count] : count_by_writer) EXPECT_EQ(count, kLines) << writer;
}

}  // namespace
}  // namespace os
