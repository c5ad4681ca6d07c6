#pragma once

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

// A MariaDB server of the test program's own, on a Unix socket in a temporary folder, without
// networking. It starts at the first test that asks for it (MariaDbServer::Shared) and stops when
// the program ends (a GoogleTest environment), so a program starts at most one. Each test makes
// its own database and account (NewAccount) with a password made for the run.
//
// Under root the server runs as the package's "mysql" account (the folder is handed to it): the
// child first drops to it, then asks for the parent-death signal, then runs the program, so the
// server never outlives the test program. Results are read back with the "mariadb" client.
//
// A missing server or a start that fails is a failure of the test that asked, never a skip:
// scripts/install-deps.sh installs the server.

namespace testing_support {

class MariaDbServer {
 public:
  struct Account {
    std::string database;
    std::string user;
    std::string password;
  };

  // The program's server, started on the first call. ok() false (and problem() says why) when it
  // could not start; the caller fails its test.
  static MariaDbServer& Shared() {
    static MariaDbServer* server = [] {
      auto* made = new MariaDbServer();
      made->Start();
      return made;
    }();
    Instance() = server;
    return *server;
  }
  // Stops the program's server if it was started (the environment calls it at the end).
  static void StopShared() {
    if (Instance() != nullptr) Instance()->Stop();
  }

  bool ok() const { return running_; }
  const std::string& problem() const { return problem_; }
  const std::string& socket() const { return socket_; }
  double start_seconds() const { return start_seconds_; }

  // A database (utf8mb4) and a user that may do everything in it, with a fresh password.
  Account NewAccount() {
    static int counter = 0;
    Account account;
    const std::string suffix = std::to_string(getpid()) + "_" + std::to_string(++counter);
    account.database = "fondo_" + suffix;
    account.user = "u" + suffix;
    account.password = RandomPassword();
    const std::string sql = "CREATE DATABASE `" + account.database + "` CHARACTER SET utf8mb4;\n"
                            "CREATE USER '" + account.user + "'@'localhost' IDENTIFIED BY '" + account.password +
                            "';\nGRANT ALL ON `" + account.database + "`.* TO '" + account.user + "'@'localhost';\n";
    std::string output;
    if (!Query(sql, output)) ADD_FAILURE() << "MariaDB: the test account was not made: " << output;
    return account;
  }

  // Runs statements as the server's root through the "mariadb" client (UTF-8); `output` gets
  // what it printed (rows tab-separated, in batch form) or its error. True when it succeeded.
  bool Query(const std::string& sql, std::string& output, const std::string& database = "") const {
    std::vector<std::string> args = {ClientPath(), "--no-defaults", "--socket=" + socket_, "--user=root",
                                     "--batch",    "--skip-column-names", "--default-character-set=utf8mb4"};
    if (!database.empty()) args.push_back("--database=" + database);
    return Run(args, sql, output, /*drop=*/false, 60) == 0;
  }

  // The rows a query answers, each as its column texts ("NULL" for NULL; \n, \t and \\ undone).
  std::vector<std::vector<std::string>> Rows(const std::string& sql, const std::string& database) const {
    std::string output;
    std::vector<std::vector<std::string>> rows;
    if (!Query(sql, output, database)) {
      ADD_FAILURE() << "MariaDB: " << sql << ": " << output;
      return rows;
    }
    std::vector<std::string> row;
    std::string cell;
    for (size_t i = 0; i < output.size(); ++i) {
      const char c = output[i];
      if (c == '\\' && i + 1 < output.size()) {
        const char next = output[++i];
        cell += next == 'n' ? '\n' : next == 't' ? '\t' : next == '0' ? '\0' : next;
      } else if (c == '\t') {
        row.push_back(cell);
        cell.clear();
      } else if (c == '\n') {
        row.push_back(cell);
        cell.clear();
        rows.push_back(row);
        row.clear();
      } else {
        cell += c;
      }
    }
    return rows;
  }

  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      if (!WaitFor(pid_, 30)) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
      }
      pid_ = -1;
    }
    running_ = false;
    if (!folder_.empty()) {
      std::error_code error;
      std::filesystem::remove_all(folder_, error);
      folder_.clear();
    }
  }

  ~MariaDbServer() { Stop(); }

 private:
  static MariaDbServer*& Instance() {
    static MariaDbServer* instance = nullptr;
    return instance;
  }

  static std::string Find(const std::vector<std::string>& candidates) {
    for (const std::string& path : candidates) {
      if (access(path.c_str(), X_OK) == 0) return path;
    }
    return {};
  }
  static std::string ClientPath() { return Find({"/usr/bin/mariadb", "/usr/local/bin/mariadb"}); }

  static std::string RandomPassword() {
    std::random_device random;
    const char* digits = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string password;
    for (int i = 0; i < 24; ++i) password += digits[random() % 56];
    return password;
  }

  // Waits for the child at most `seconds`; true when it ended.
  static bool WaitFor(pid_t pid, int seconds, int* status = nullptr) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      int code = 0;
      const pid_t done = waitpid(pid, &code, WNOHANG);
      if (done == pid) {
        if (status != nullptr) *status = code;
        return true;
      }
      if (done < 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // Starts `args` (stdin from `input`, stdout and stderr into a file of the folder); under root
  // with `drop` as the "mysql" account. Answers the child's id.
  pid_t Spawn(const std::vector<std::string>& args, const std::string& log, bool drop) const {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
      close(out);
    }
    if (drop && getuid() == 0) {
      if (setgid(gid_) != 0 || setuid(uid_) != 0) _exit(126);
    }
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(125);
    execv(argv[0], argv.data());
    _exit(127);
  }

  // Runs a program to its end with `input` on its standard input; its output in `output`.
  int Run(const std::vector<std::string>& args, const std::string& input, std::string& output, bool drop,
          int seconds) const {
    const std::string in_file = folder_ + "/input.sql";
    const std::string out_file = folder_ + "/output.txt";
    { std::ofstream(in_file, std::ios::binary) << input; }
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
      const int in = open(in_file.c_str(), O_RDONLY);
      const int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in >= 0) dup2(in, 0);
      if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
      }
      if (drop && getuid() == 0) {
        if (setgid(gid_) != 0 || setuid(uid_) != 0) _exit(126);
      }
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(125);
      execv(argv[0], argv.data());
      _exit(127);
    }
    int status = 0;
    if (!WaitFor(pid, seconds, &status)) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      output = "timed out";
      return -1;
    }
    std::ifstream file(out_file, std::ios::binary);
    output.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The options both the data folder's making and the server take: small logs, no waiting for
  // the disk (the data lives only as long as the test program).
  static std::vector<std::string> SpeedOptions() {
    return {"--innodb-log-file-size=4M", "--innodb-flush-log-at-trx-commit=0", "--innodb-doublewrite=0",
            "--innodb-buffer-pool-size=64M", "--skip-log-bin", "--character-set-server=utf8mb4",
            "--collation-server=utf8mb4_unicode_ci"};
  }

  void Start() {
    const auto began = std::chrono::steady_clock::now();
    const std::string server = Find({"/usr/sbin/mariadbd", "/usr/bin/mariadbd", "/usr/local/sbin/mariadbd"});
    const std::string install = Find({"/usr/bin/mariadb-install-db", "/usr/local/bin/mariadb-install-db"});
    if (server.empty() || install.empty() || ClientPath().empty()) {
      problem_ = "MariaDB server not installed: run scripts/install-deps.sh";
      return;
    }
    char pattern[] = "/tmp/fondofijo-mariadb-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
      problem_ = "no temporary folder for the server";
      return;
    }
    folder_ = pattern;
    if (getuid() == 0) {
      const passwd* account = getpwnam("mysql");
      if (account == nullptr) {
        problem_ = "MariaDB: no \"mysql\" account to run the server as";
        return;
      }
      uid_ = account->pw_uid;
      gid_ = account->pw_gid;
      if (chown(folder_.c_str(), uid_, gid_) != 0) {
        problem_ = "MariaDB: the folder could not be handed to the \"mysql\" account";
        return;
      }
    }
    chmod(folder_.c_str(), 0755);
    // Temporary tables of its own: servers of programs running side by side share no names.
    const std::string temporary = folder_ + "/tmp";
    if (mkdir(temporary.c_str(), 0700) != 0 || (getuid() == 0 && chown(temporary.c_str(), uid_, gid_) != 0)) {
      problem_ = "MariaDB: no temporary folder for the server";
      return;
    }
    socket_ = folder_ + "/mariadb.sock";
    std::vector<std::string> make = {install, "--no-defaults", "--datadir=" + folder_ + "/data",
                                     "--auth-root-authentication-method=normal", "--skip-test-db", "--force",
                                     "--skip-name-resolve"};
    for (const std::string& option : SpeedOptions()) make.push_back(option);
    make.push_back("--tmpdir=" + temporary);
    std::string output;
    if (Run(make, "", output, /*drop=*/true, 120) != 0) {
      problem_ = "MariaDB: mariadb-install-db failed: " + output;
      return;
    }
    std::vector<std::string> run = {server, "--no-defaults", "--datadir=" + folder_ + "/data",
                                    "--socket=" + socket_, "--pid-file=" + folder_ + "/mariadb.pid",
                                    "--log-error=" + folder_ + "/mariadb.err", "--skip-networking"};
    for (const std::string& option : SpeedOptions()) run.push_back(option);
    run.push_back("--tmpdir=" + temporary);
    pid_ = Spawn(run, folder_ + "/mariadb.out", /*drop=*/true);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        std::ifstream log(folder_ + "/mariadb.err");
        problem_ = "MariaDB: the server stopped at start: " +
                   std::string(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
        return;
      }
      if (access(socket_.c_str(), F_OK) == 0 && Query("SELECT 1", output)) {
        running_ = true;
        start_seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    problem_ = "MariaDB: the server did not answer within 60 seconds";
  }

  std::string folder_;
  std::string socket_;
  std::string problem_;
  pid_t pid_ = -1;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  bool running_ = false;
  double start_seconds_ = 0;
};

// Stops the program's server at the end of the run.
class MariaDbEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { MariaDbServer::StopShared(); }
};

inline const bool kMariaDbEnvironmentAdded =
    (::testing::AddGlobalTestEnvironment(new MariaDbEnvironment), true);

}  // namespace testing_support

// Fails the test (never skips it) when the program's server is not running.
#define FONDO_REQUIRE_MARIADB(server)                                                 \
  testing_support::MariaDbServer& server = testing_support::MariaDbServer::Shared(); \
  ASSERT_TRUE(server.ok()) << server.problem()
