#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/net/ftp_client.h"
#include "platform/xbase/object.h"
#include "shell/xftpfile.h"

// The update server's account: the entries Servidor ("host" or "host:port"), Usuario, Clave and
// TLS ("Intentar", the default: TLS when the server offers it; "Exigir": TLS or no connection;
// "No") of the section [Actualizar] of the application INI. Nothing is built in: without a
// server there is no update server.
struct UpdateServerSettings {
  std::string server;
  std::string user;
  std::string password;
  kit::FtpTls tls = kit::FtpTls::kTry;
};
UpdateServerSettings ReadUpdateServerSettings();

// The update server's connection: a vFTPCommands (ovelkoFTP) given the account above, whose
// events have no handler, so it works silently. upload and delete are refused (the account is
// meant to read only) with a debug line.
//
// xbase methods: New, Connect, file, delete, upload, download, directory, Disconnect.
class ftpVelkosoftware : public xbase::Object {
 public:
  ftpVelkosoftware();
  static std::shared_ptr<const xbase::ClassInfo> Class();

  void New(const xbase::Value& parent = {});
  // Without a server: nothing (one debug line), and every operation answers false or empty.
  void Connect();
  bool file(const std::string& remote, bool silent = false);
  bool Delete(const std::string& remote, bool silent = false);
  bool upload(const std::string& local, const std::string& remote, bool silent = false);
  bool download(const std::string& remote, const std::string& local, bool silent = false);
  std::vector<std::string> directory(const std::string& folder, const std::string& mask = {}, bool silent = false);
  void Disconnect();

  vFTPCommands* ovelkoFTP() const { return ftp_.get(); }

 private:
  std::shared_ptr<vFTPCommands> ftp_;
  bool has_server_ = false;
};

// Compares two versions of one to four dot-separated numbers ("1.0.10.0"), number by number,
// missing numbers counting 0: negative, 0 or positive as `a` is older, the same or newer;
// nullopt when either is not such a version.
std::optional<int> CompareVersions(std::string_view a, std::string_view b);

// The start's update check (the frame's UpdateCheck): with AppData:CONFIG_VerificaActualizar
// missing or true, asks the update server for "/UpdateV/" + AppData:cAppRegister + ".udv",
// downloads it whole (64 KiB at most) into AppData:DIR_Sistema and sets AppData:lUpdateVS when
// its [Update] version is newer than the running program's. Shows nothing; at most 5 s to
// connect and 20 s in all.
void CheckForUpdate();
