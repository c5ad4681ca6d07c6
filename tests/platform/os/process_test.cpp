#include "platform/os/process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/os/env.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace os {
namespace {

using testing_support::ReadWholeFile;
using testing_support::TempFolder;

// Blocks until a writer opens the FIFO and closes it, and answers what it wrote.
std::string ReadFifo(const std::string& path) { return ReadWholeFile(path); }

TEST(ProcessTest, ArgumentsArriveWholeWithoutAShell) {
  TempFolder folder;
  const std::string output = folder.File("args.txt");
  const std::vector<std::string> arguments = {"-c", "printf '%s|' \"$@\" > \"$0\"", output,
                                              "a b",  "$HOME", "; touch pwned", "*", "\"q\""};
  int exit_code = -1;
  ASSERT_TRUE(RunProgram("/bin/sh", arguments, exit_code).ok());
  EXPECT_EQ(exit_code, 0);
  EXPECT_EQ(ReadWholeFile(output), "a b|$HOME|; touch pwned|*|\"q\"|");
  EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST(ProcessTest, ExitCodesAndMissingPrograms) {
  int exit_code = -1;
  ASSERT_TRUE(RunProgram("sh", {"-c", "exit 7"}, exit_code).ok());  // looked up in PATH
  EXPECT_EQ(exit_code, 7);
  ASSERT_TRUE(RunProgram("/bin/sh", {"-c", "kill -TERM $$"}, exit_code).ok());
  EXPECT_EQ(exit_code, 128 + 15);
  EXPECT_EQ(RunProgram("no-such-program-fondo", {}, exit_code).kind(), ErrorKind::kNotFound);
  EXPECT_EQ(RunProgram("/no/such/program", {}, exit_code).kind(), ErrorKind::kNotFound);

  std::unique_ptr<Process> process;
  ASSERT_TRUE(StartProgram("/bin/true", {}, process).ok());
  ASSERT_TRUE(process->Wait(exit_code).ok());
  EXPECT_EQ(exit_code, 0);
  EXPECT_EQ(process->Wait(exit_code).kind(), ErrorKind::kInvalid);
}

// A program's output is read whole; past the time or the output allowed it is killed, and what
// it wrote so far is kept.
TEST(ProcessTest, OutputIsReadWithinItsLimits) {
  struct Case {
    const char* name;
    const char* script;
    OutputLimits limits;
    std::string output;  // what the output starts with
    size_t size;         // its length
    bool limited;
    int exit_code;
  };
  const Case cases[] = {
      {"whole", "printf 'abc'; exit 3", {}, "abc", 3, false, 3},
      {"too long", "printf 'x'; exec sleep 60", {200, 1024}, "x", 1, true, 128 + 9},
      {"too much", "exec yes", {60000, 4096}, "y\ny\n", 4096, true, 128 + 9},
      // A program that closes its output and runs on is bounded by the same time.
      {"output closed, still running", "printf 'x'; exec >&-; exec sleep 60", {300, 1024}, "x", 1, true, 128 + 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string output;
    int exit_code = -1;
    bool limited = false;
    ASSERT_TRUE(RunForOutput("/bin/sh", {"-c", c.script}, c.limits, output, exit_code, limited).ok());
    EXPECT_EQ(output.substr(0, c.output.size()), c.output);
    EXPECT_EQ(output.size(), c.size);
    EXPECT_EQ(limited, c.limited);
    EXPECT_EQ(exit_code, c.exit_code);
  }
  std::string output;
  int exit_code = -1;
  bool limited = false;
  EXPECT_EQ(RunForOutput("/no/such/program", {}, {}, output, exit_code, limited).kind(), ErrorKind::kNotFound);
}

// Whether the process is gone (or only a zombie left for its new parent to reap).
bool Ended(const std::string& pid) {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return true;
  const size_t name_end = text.rfind(')');
  return name_end != std::string::npos && name_end + 2 < text.size() && text[name_end + 2] == 'Z';
}

// Programs a read program started, in its group, end with it: both one that keeps the output
// open past the time limit and one left behind when the program ended by itself.
TEST(ProcessTest, WhatTheProgramStartedEndsWithIt) {
  TempFolder folder;
  const std::string pid_file = folder.File("hijo.pid");
  struct Case {
    const char* name;
    const char* script;
    bool limited;
  };
  const Case cases[] = {
      {"holds the output", "sleep 60 & echo $! > \"$0\"; exit 0", true},
      {"left behind", "sleep 60 > /dev/null & echo $! > \"$0\"; exit 0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string output;
    int exit_code = -1;
    bool limited = false;
    ASSERT_TRUE(RunForOutput("/bin/sh", {"-c", c.script, pid_file}, {300, 1024}, output, exit_code, limited).ok());
    EXPECT_EQ(limited, c.limited);
    EXPECT_EQ(exit_code, 0);  // the shell itself ended at once
    std::string pid = ReadWholeFile(pid_file);
    while (!pid.empty() && pid.back() == '\n') pid.pop_back();
    ASSERT_FALSE(pid.empty());
    // SIGKILL was sent before the call returned; the kernel ends the process at once.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool ended = Ended(pid);
    while (!ended && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      ended = Ended(pid);
    }
    EXPECT_TRUE(ended) << "the program's child " << pid << " outlived it";
  }
}

// A program started while a file is open exclusively holds no copy of its descriptor: once
// this process closes the file, it can be opened exclusively again while the program runs.
TEST(ProcessTest, StartedProgramsInheritNoOpenFile) {
  TempFolder folder;
  const std::string user_file = folder.File("JUAN.AcV");
  const std::string fifo = folder.File("hold");
  std::ofstream(user_file) << "user";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const OpenOptions exclusive{Access::kRead, Share::kExclusive, Create::kOpenExisting};

  std::unique_ptr<File> logged_in;
  ASSERT_TRUE(Env::Default()->OpenFile(user_file, exclusive, logged_in).ok());
  std::unique_ptr<Process> viewer;
  ASSERT_TRUE(StartProgram("/bin/cat", {fifo}, viewer).ok());  // waits on the FIFO until we write

  const std::string fd_folder = "/proc/" + std::to_string(viewer->id()) + "/fd";
  for (const auto& entry : std::filesystem::directory_iterator(fd_folder)) {
    std::error_code error;
    EXPECT_NE(std::filesystem::read_symlink(entry.path(), error).string(), user_file);
  }
  logged_in.reset();
  std::unique_ptr<File> again;
  EXPECT_TRUE(Env::Default()->OpenFile(user_file, exclusive, again).ok());

  int release = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(release, 0);
  close(release);
  int exit_code = -1;
  ASSERT_TRUE(viewer->Wait(exit_code).ok());
  EXPECT_EQ(exit_code, 0);
}

class ProcessOpenerTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    saved_path_ = path != nullptr ? path : "";
    // A stand-in for the desktop opener that reports its arguments through a FIFO.
    std::ofstream(folder_.File("xdg-open")) << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"$(dirname \"$0\")/report\"\n";
    std::filesystem::permissions(folder_.File("xdg-open"), std::filesystem::perms::owner_all);
    ASSERT_EQ(mkfifo(folder_.File("report").c_str(), 0600), 0);
    setenv("PATH", (folder_.path().string() + ":/usr/bin:/bin").c_str(), 1);
  }
  void TearDown() override { setenv("PATH", saved_path_.c_str(), 1); }

  TempFolder folder_;
  std::string saved_path_;
};

TEST_F(ProcessOpenerTest, OpensTheTargetAsOneArgument) {
  ASSERT_TRUE(OpenWithDefaultProgram("/home/u/Mis documentos/vale $(rm -rf x).pdf"));
  EXPECT_EQ(ReadFifo(folder_.File("report")), "1|/home/u/Mis documentos/vale $(rm -rf x).pdf|");
  ASSERT_TRUE(OpenWithDefaultProgram("-reporte.pdf"));
  EXPECT_EQ(ReadFifo(folder_.File("report")), "1|./-reporte.pdf|");
  ASSERT_TRUE(OpenWithDefaultProgram("https://example.com/?a=1&b=2"));
  EXPECT_EQ(ReadFifo(folder_.File("report")), "1|https://example.com/?a=1&b=2|");
}

TEST_F(ProcessOpenerTest, AnswersFalseWithoutAnOpener) {
  TempFolder empty;
  setenv("PATH", empty.path().string().c_str(), 1);
  EXPECT_FALSE(OpenWithDefaultProgram("/tmp"));
  EXPECT_FALSE(OpenWithDefaultProgram(""));
}

}  // namespace
}  // namespace os
