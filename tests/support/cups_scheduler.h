#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <cups/cups.h>

// A CUPS scheduler of the test's own, listening on 127.0.0.1 at a free port, with its
// configuration, spool, cache, state and logs in a temporary folder that belongs to the account
// it runs as (User, Group and SystemGroup are that account). Under root it runs as the package's
// "lp" account (the folder is handed to it); otherwise as the current user. The child drops to
// that account, asks for the parent-death signal and then runs the scheduler, so it never
// outlives the test program; Stop (or the object's end) ends it and removes the folder.
//
// While it runs, the test process's CUPS requests go to it (cupsSetServer). Queues are added
// through IPP with a small driver whose only filter passes the job's bytes on unchanged: the
// scheduler writes nothing to a file device for a job that no filter handles.
//
// missing() tells that the scheduler is not installed (the test skips); any other start failure
// leaves ok() false with problem() saying why (the test fails).

namespace testing_support {

class CupsScheduler {
 public:
  static constexpr char kNotInstalled[] = "CUPS scheduler not installed: run scripts/install-deps.sh";

  CupsScheduler() { Start(); }
  ~CupsScheduler() { Stop(); }
  CupsScheduler(const CupsScheduler&) = delete;
  CupsScheduler& operator=(const CupsScheduler&) = delete;

  bool missing() const { return missing_; }
  bool ok() const { return pid_ > 0 && problem_.empty(); }
  const std::string& problem() const { return problem_; }
  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  const std::filesystem::path& folder() const { return folder_; }
  // The scheduler's error log, for failure messages.
  std::string Log() const { return Read(folder_ / "log" / "error_log"); }
  // Whether anything still listens on the scheduler's port.
  bool Listening() const { return port_ > 0 && Answers(); }

  // Adds the queue `name`, accepting and enabled, that writes each job's bytes into `file` (a
  // file of the scheduler's folder). Answers "" or the scheduler's error.
  std::string AddFileQueue(const std::string& name, const std::filesystem::path& file) {
    const std::filesystem::path driver = folder_ / (name + ".ppd");
    {
      std::ofstream ppd(driver);
      ppd << "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
             "*LanguageEncoding: ISOLatin1\n*PCFileName: \"PRUEBA.PPD\"\n*Manufacturer: \"Prueba\"\n"
             "*Product: \"(" << name << ")\"\n*ModelName: \"" << name << "\"\n*ShortNickName: \"" << name
          << "\"\n*NickName: \"" << name << "\"\n*PSVersion: \"(3010.000) 0\"\n"
          << "*cupsFilter: \"application/vnd.cups-raw 0 " << (folder_ / "copy").string() << "\"\n"
          << "*OpenUI *PageSize: PickOne\n*DefaultPageSize: Letter\n*PageSize Letter: \"\"\n*CloseUI: *PageSize\n"
             "*OpenUI *PageRegion: PickOne\n*DefaultPageRegion: Letter\n*PageRegion Letter: \"\"\n"
             "*CloseUI: *PageRegion\n*DefaultImageableArea: Letter\n*ImageableArea Letter: \"0 0 612 792\"\n"
             "*DefaultPaperDimension: Letter\n*PaperDimension Letter: \"612 792\"\n";
    }
    if (!Hand(driver)) return "the driver could not be handed to the scheduler's account";
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s", name.c_str());
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_ADD_MODIFY_PRINTER);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr, ("file://" + file.string()).c_str());
    ippAddBoolean(request, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
    ippAddInteger(request, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
    ippDelete(cupsDoFileRequest(CUPS_HTTP_DEFAULT, request, "/admin/", driver.c_str()));
    return cupsLastError() <= IPP_STATUS_OK_CONFLICTING ? std::string() : std::string(cupsLastErrorString());
  }

  // The jobs the queue has had (all states), and how many of them are not yet done.
  int Jobs(const std::string& queue, int* active = nullptr) const {
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
    int pending = 0;
    for (int i = 0; i < count; ++i) pending += jobs[i].state < IPP_JSTATE_STOPPED ? 1 : 0;
    cupsFreeJobs(count, jobs);
    if (active != nullptr) *active = pending;
    return count;
  }

  // Waits at most `limit` until the queue has `count` jobs, all done; answers whether it came.
  bool WaitForJobs(const std::string& queue, int count, std::chrono::milliseconds limit = std::chrono::seconds(20)) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      int active = 0;
      if (Jobs(queue, &active) >= count && active == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      if (!WaitFor(pid_, 10)) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
      }
      pid_ = -1;
      cupsSetServer(nullptr);
    }
    if (!folder_.empty()) {
      std::error_code error;
      std::filesystem::remove_all(folder_, error);
      folder_.clear();
    }
  }

  static std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  // Waits for the child at most `seconds`; true when it ended.
  static bool WaitFor(pid_t pid, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      const pid_t done = waitpid(pid, nullptr, WNOHANG);
      if (done == pid || done < 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // A port nobody listens on now.
  static int FreePort() {
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (bind(probe, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
      port = ntohs(address.sin_port);
    }
    close(probe);
    return port;
  }

  bool Answers() const {
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port_));
    const bool connected = connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(probe);
    return connected;
  }

  // Gives a file or folder of the scheduler's to the account it runs as.
  bool Hand(const std::filesystem::path& path) const {
    return getuid() != 0 || chown(path.c_str(), uid_, gid_) == 0;
  }

  void Start() {
    const std::string server = "/usr/sbin/cupsd";
    if (access(server.c_str(), X_OK) != 0) {
      missing_ = true;
      problem_ = kNotInstalled;
      return;
    }
    uid_ = getuid();
    gid_ = getgid();
    if (uid_ == 0) {
      const passwd* account = getpwnam("lp");
      if (account == nullptr) {
        problem_ = "CUPS: no \"lp\" account to run the scheduler as";
        return;
      }
      uid_ = account->pw_uid;
      gid_ = account->pw_gid;
    }
    const passwd* user = getpwuid(uid_);
    const group* team = getgrgid(gid_);
    if (user == nullptr || team == nullptr) {
      problem_ = "CUPS: the scheduler's account has no name";
      return;
    }
    char pattern[] = "/tmp/fondofijo-cups-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
      problem_ = "CUPS: no temporary folder for the scheduler";
      return;
    }
    folder_ = pattern;
    port_ = FreePort();
    for (const char* sub : {"conf", "spool", "spool/tmp", "cache", "state", "log"}) {
      std::filesystem::create_directories(folder_ / sub);
    }
    const std::filesystem::path conf = folder_ / "conf";
    std::ofstream(conf / "cupsd.conf") << "Listen 127.0.0.1:" << port_
                                       << "\nBrowsing No\nWebInterface No\nLogLevel info\nDefaultAuthType None\n"
                                          "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                          "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                                          "</Policy>\n";
    const std::string root = folder_.string();
    std::ofstream(conf / "cups-files.conf")
        << "User " << user->pw_name << "\nGroup " << team->gr_name << "\nSystemGroup " << team->gr_name
        << "\nFileDevice Yes\nSandboxing Relaxed\nServerRoot " << root << "/conf\nCacheDir " << root
        << "/cache\nStateDir " << root << "/state\nRequestRoot " << root << "/spool\nTempDir " << root
        << "/spool/tmp\nAccessLog " << root << "/log/access_log\nErrorLog " << root << "/log/error_log\nPageLog "
        << root << "/log/page_log\nPrintcap " << root << "/state/printcap\nDataDir /usr/share/cups\n"
        << "ServerBin /usr/lib/cups\n";
    // The filter of the test queues: the job's bytes, unchanged (the file, or standard input).
    std::ofstream(folder_ / "copy") << "#!/bin/sh\nexec cat ${6:+\"$6\"}\n";
    chmod((folder_ / "copy").c_str(), 0755);
    chmod(folder_.c_str(), 0755);
    bool handed = Hand(folder_);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_)) handed = Hand(entry.path()) && handed;
    if (!handed) {
      problem_ = "CUPS: the folder could not be handed to the scheduler's account";
      return;
    }

    const std::vector<std::string> args = {server, "-f", "-c", (conf / "cupsd.conf").string(), "-s",
                                           (conf / "cups-files.conf").string()};
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const std::string output = (folder_ / "log" / "cupsd.out").string();
    const pid_t parent = getpid();
    const uid_t uid = uid_;
    const gid_t gid = gid_;
    pid_ = fork();
    if (pid_ == 0) {
      const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
        close(out);
      }
      if (getuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)) _exit(126);
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(125);
      execv(argv[0], argv.data());
      _exit(127);
    }
    if (pid_ < 0) {
      problem_ = "CUPS: the scheduler could not be started";
      return;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        problem_ = "CUPS: the scheduler stopped at start: " + Read(output) + Log();
        return;
      }
      if (Answers()) {
        const std::string address = "127.0.0.1:" + std::to_string(port_);
        cupsSetServer(address.c_str());
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    problem_ = "CUPS: the scheduler did not answer within 30 seconds: " + Log();
  }

  std::filesystem::path folder_;
  std::string problem_;
  bool missing_ = false;
  pid_t pid_ = -1;
  int port_ = 0;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
};

}  // namespace testing_support
