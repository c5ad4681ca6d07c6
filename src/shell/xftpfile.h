#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kit/app/x_component.h"
#include "platform/kit/net/ftp_client.h"
#include "platform/xbase/value.h"

// FTP transfer components. XFTPFile makes a connection for each operation; vFTPCommands keeps one
// between Connect and Disconnect. Both raise, with the component first: OnError(nError, cError),
// OnStart(nTotalSize), OnProgress(nBytes, cFrom, cTo), OnComplete, OnConnect, OnConnected,
// OnDisConnect.
//
// xbase members: cRemoteFile, cLocalFile (a name or a list of names), cUser, cPassword, cServer
// ("host" or "host:port"), nTransferType (2 binary, 1 text), nBuffer (16384), oWait, lConnected;
// methods Upload, Download, File, Files, Directory, Delete, Connect, Disconnect.
//
// A download is written to a temporary file beside its target, unique to this station and
// process, and takes the target's place only when whole: a failure leaves the earlier file as it
// was. A local name taken from a remote one keeps only its base name. A remote name holding CR,
// LF, NUL or a ".." part is refused with OnError before any request. A file that failed gets no
// OnComplete. Between blocks pending events are processed, user input excluded.
class XFTPFile : public kit::XComponent {
 public:
  explicit XFTPFile(std::shared_ptr<const xbase::ClassInfo> info = Class());
  ~XFTPFile() override;
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // Names default to each other (arguments nil: the members); true when every file went whole.
  virtual bool Upload(const xbase::Value& local = {}, const xbase::Value& remote = {});
  virtual bool Download(const xbase::Value& remote = {}, const xbase::Value& local = {});
  // Whether the first remote file exists; no OnError when it does not.
  virtual bool File(const xbase::Value& remote = {});
  // Whether any of the remote files exists; OnError for each one that does not.
  virtual bool Files(const xbase::Value& remote = {});
  // The remote files matching a folder and mask ("dir/*.dbf"); empty on failure.
  virtual std::vector<std::string> Directory(const std::string& mask);
  virtual bool Delete(const std::string& mask);
  virtual void Connect();
  virtual void Disconnect();

  bool connected() const;

  // Settings the language does not reach: TLS, the connection's time-out, a moment after which
  // nothing more is asked of the server, and the largest file a download accepts.
  void set_tls(kit::FtpTls tls) { tls_ = tls; }
  void set_connect_timeout(std::chrono::milliseconds timeout) { connect_timeout_ = timeout; }
  void set_deadline(std::chrono::steady_clock::time_point deadline) { deadline_ = deadline; }
  void set_max_download(int64_t bytes) { max_download_ = bytes; }

 protected:
  // A client with this component's user, password, type and settings, prepared (Open) or not.
  std::unique_ptr<kit::FtpClient> NewClient() const;
  void RaiseError(int number, const std::string& text);
  void RaiseClientError(const kit::FtpClient& client);
  std::string Text(std::string_view member) const;
  // The operations over a connected client.
  bool DownloadWith(kit::FtpClient& client, const xbase::Value& remote, const xbase::Value& local);
  bool UploadWith(kit::FtpClient& client, const xbase::Value& local, const xbase::Value& remote);
  bool FilesWith(kit::FtpClient& client, const xbase::Value& remote);
  // True when `name` may be asked of a server; otherwise OnError and false.
  bool NameAllowed(const std::string& name);

 private:
  // One connection for one operation: OnConnect, open, connect, `work`, close, OnDisConnect, with
  // OnConnected after the open, after the connection, or never.
  enum class Announce { kAfterOpen, kAfterConnect, kNever };
  template <class Work>
  auto WithConnection(Announce announce, Work work, decltype(work(std::declval<kit::FtpClient&>())) failed);
  bool DownloadOne(kit::FtpClient& client, const std::string& remote, const std::string& local);
  bool UploadOne(kit::FtpClient& client, const std::string& local, const std::string& remote);

  kit::FtpTls tls_ = kit::FtpTls::kTry;
  std::chrono::milliseconds connect_timeout_{5000};
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  std::optional<int64_t> max_download_;
};

using TFTPFile = XFTPFile;

// The component that keeps its connection: wwwFtp is the client while connected. Every
// operation does nothing (false, an empty list) while not connected.
class vFTPCommands : public XFTPFile {
 public:
  explicit vFTPCommands(std::shared_ptr<const xbase::ClassInfo> info = Class());
  ~vFTPCommands() override;
  static std::shared_ptr<const xbase::ClassInfo> Class();

  bool Upload(const xbase::Value& local = {}, const xbase::Value& remote = {}) override;
  bool Download(const xbase::Value& remote = {}, const xbase::Value& local = {}) override;
  bool File(const xbase::Value& remote = {}) override;
  bool Files(const xbase::Value& remote = {}) override;
  std::vector<std::string> Directory(const std::string& mask) override;
  bool Delete(const std::string& mask) override;
  void Connect() override;
  void Disconnect() override;

  kit::FtpClient* wwwFtp() const { return client_.get(); }

 private:
  bool Ready() const { return client_ != nullptr && connected(); }

  std::unique_ptr<kit::FtpClient> client_;
};

// The last part of a path ("/UpdateV/x.udv" -> "x.udv"; "\" separates too): a name taken from
// the other side of a transfer keeps only this.
std::string FtpBaseName(const std::string& name);

// The name list of a names value: a list as it is (texts only), one text as a one-element list,
// anything else empty.
std::vector<std::string> FtpNameList(const xbase::Value& names);
