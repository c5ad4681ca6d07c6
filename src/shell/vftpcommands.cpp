/*
 * vFTPCommands is an XFTPFile subclass that keeps one client_ between Connect and Disconnect and
 * keeps lConnected in step with it. Connect raises OnConnect, then OnConnected or an error;
 * Disconnect raises OnDisConnect. Every operation first checks Ready and works through client_, so
 * Connect must come before any of them. An operation given a nil name falls back to cRemoteFile or
 * cLocalFile.
 */
#include "shell/xftpfile.h"

using xbase::Value;

vFTPCommands::vFTPCommands(std::shared_ptr<const xbase::ClassInfo> info) : XFTPFile(std::move(info)) {}

vFTPCommands::~vFTPCommands() = default;

std::shared_ptr<const xbase::ClassInfo> vFTPCommands::Class() {
  static const auto info = xbase::ClassBuilder<vFTPCommands>("VFTPCOMMANDS", XFTPFile::Class()).Build();
  return info;
}

void vFTPCommands::Connect() {
  // Raised before the client exists, so bound handlers start even when opening then fails, and
  // OnDisConnect is left to close them.
  RaiseEvent("OnConnect");
  client_ = NewClient();
  if (!client_->Open()) {
    RaiseClientError(*client_);
    Set("lConnected", Value::Logical(false));
    return;
  }
  // A failed connect only raises the client's error; lConnected is not written on this path.
  if (client_->Connect(Text("cServer"))) {
    RaiseEvent("OnConnected");
    Set("lConnected", Value::Logical(true));
  } else {
    RaiseClientError(*client_);
  }
}

void vFTPCommands::Disconnect() {
  // The client is closed only when Ready, but OnDisConnect is raised and the client dropped in
  // every case.
  if (Ready()) client_->Close();
  RaiseEvent("OnDisConnect");
  client_.reset();
  Set("lConnected", Value::Logical(false));
}

bool vFTPCommands::Delete(const std::string& mask) {
  // A name refused by NameAllowed answers false without reaching the server; Directory below gives
  // an empty list in the same case.
  if (!Ready() || !NameAllowed(mask)) return false;
  return client_->DeleteFile(mask);
}

std::vector<std::string> vFTPCommands::Directory(const std::string& mask) {
  if (!Ready() || !NameAllowed(mask)) return {};
  return client_->Directory(mask);
}

bool vFTPCommands::File(const Value& remote) {
  if (!Ready()) return false;
  const auto names = FtpNameList(remote.is_nil() ? Get("cRemoteFile") : remote);
  // A name that may not be asked simply does not exist here: File raises no error.
  if (names.empty() || !client_->RemoteUrl(names.front())) return false;
  return client_->Exists(names.front());
}

bool vFTPCommands::Files(const Value& remote) {
  if (!Ready()) return false;
  return FilesWith(*client_, remote.is_nil() ? Get("cRemoteFile") : remote);
}

bool vFTPCommands::Download(const Value& remote, const Value& local) {
  if (!Ready()) return false;
  return DownloadWith(*client_, remote.is_nil() ? Get("cRemoteFile") : remote, local.is_nil() ? Get("cLocalFile") : local);
}

bool vFTPCommands::Upload(const Value& local, const Value& remote) {
  if (!Ready()) return false;
  return UploadWith(*client_, local.is_nil() ? Get("cLocalFile") : local, remote.is_nil() ? Get("cRemoteFile") : remote);
}
