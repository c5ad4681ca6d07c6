#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace testing_support {

// The loopback FTP server of tests/support/ftp_server.py, serving `root` on 127.0.0.1 at a free
// port for the users "usuario" (reads and writes), "lector" (reads only) and "cortado" (reads stop
// halfway), all with a password made for this run. It ends with the object, or at Stop().
class LoopbackFtpServer {
 public:
  explicit LoopbackFtpServer(const std::filesystem::path& root) : log_(root.parent_path() / "ftp-server.log") {
    std::filesystem::create_directories(root);
    std::random_device random;
    password_ = "pw-" + std::to_string(random()) + std::to_string(random());
    const std::string script = FONDO_SOURCE_DIR "/tests/support/ftp_server.py";
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FTP_TEST_PASSWORD"), QString::fromStdString(password_));
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(QStringLiteral("/usr/bin/python3"),
                   {QString::fromStdString(script), QString::fromStdString(root.string()),
                    QString::fromStdString(log_.string())});
    if (process_.waitForStarted(10000) && process_.waitForReadyRead(10000))
      port_ = process_.readLine().trimmed().toInt();
  }
  ~LoopbackFtpServer() { Stop(); }
  LoopbackFtpServer(const LoopbackFtpServer&) = delete;
  LoopbackFtpServer& operator=(const LoopbackFtpServer&) = delete;

  // 0 when the server did not start (the error output tells why).
  int port() const { return port_; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  const std::string& password() const { return password_; }
  std::string errors() { return process_.readAllStandardError().toStdString(); }
  // The logins so far, one "LOGIN user" line each.
  std::string Log() const {
    std::ifstream in(log_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void Stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.closeWriteChannel();
    if (!process_.waitForFinished(5000)) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }

 private:
  QProcess process_;
  std::filesystem::path log_;
  std::string password_;
  int port_ = 0;
};

}  // namespace testing_support
