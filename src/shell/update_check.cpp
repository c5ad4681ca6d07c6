/*
 * Checks at start whether the update server announces a newer version. ReadUpdateServerSettings
 * takes the server, user, password and TLS mode from the [Actualizar] section of the application
 * settings file. The scriptable wrapper class builds an FTP command object from them in New and
 * connects in Connect. It exposes existence checks, downloads and listings, and refuses delete and
 * upload. CheckForUpdate drives it in the order New, Connect, file, download, Disconnect, fetches
 * a small descriptor named after cAppRegister, and sets lUpdateVS only when that descriptor's
 * version is newer than the running program's.
 */
#include "shell/update_check.h"

#include <chrono>
#include <filesystem>

#include "helpers/settings_files.h"
#include "helpers/vappdata.h"
#include "helpers/vtoolsstring.h"
#include "platform/kit/app/x_application.h"
#include "platform/kit/data/ini_file.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/blanks.h"
#include "platform/xbase/error.h"
#include "platform/xbase/names.h"
#include "shell/frame_settings.h"

using xbase::Value;

namespace {

// Download cap for the descriptor: 64 * 1024 = 65536 bytes.
constexpr int64_t kMaxDescriptor = 64 * 1024;


// Parses a dotted version of one to four parts, each one to nine digits, and pads it with zeros to
// four parts. For example, "2.10" gives {2, 10, 0, 0}, while "2..1", "v2" or "1.2.3.4.5" give
// nothing. Nine digits keep each part below 10^9, far inside long long.
std::optional<std::vector<long long>> VersionNumbers(std::string_view version) {
  std::vector<long long> numbers;
  size_t start = 0;
  for (;;) {
    const size_t dot = version.find('.', start);
    const std::string_view part = version.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (part.empty() || part.size() > 9) return std::nullopt;
    long long number = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
      number = number * 10 + (c - '0');
    }
    numbers.push_back(number);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (numbers.size() > 4) return std::nullopt;
  numbers.resize(4, 0);
  return numbers;
}

// Called before the check and on any error, so lUpdateVS stays false unless a newer version is
// confirmed.
void UpdateSysDisable() { AppData().Set("lUpdateVS", Value::Logical(false)); }

}  // namespace

UpdateServerSettings ReadUpdateServerSettings() {
  UpdateServerSettings settings;
  const auto path = helpers::SettingsFilePath(helpers::SettingsFile::kApplication);
  // Without a settings file all fields stay empty, so Connect later only logs the missing server.
  if (!path) return settings;
  const kit::IniFile ini(*path);
  settings.server = std::string(xbase::TrimBlanks(ini.ReadString("Actualizar", "Servidor", "")));
  settings.user = std::string(xbase::TrimBlanks(ini.ReadString("Actualizar", "Usuario", "")));
  // Unlike the server and user, the password is not trimmed, so blanks in it are kept.
  settings.password = ini.ReadString("Actualizar", "Clave", "");
  const std::string tls = std::string(xbase::TrimBlanks(ini.ReadString("Actualizar", "TLS", "Intentar")));
  // "Exigir" requires TLS and "No" disables it; "Intentar" or any other value keeps the default of
  // UpdateServerSettings.
  if (xbase::NameEqual{}(tls, "Exigir")) settings.tls = kit::FtpTls::kRequire;
  else if (xbase::NameEqual{}(tls, "No")) settings.tls = kit::FtpTls::kNone;
  return settings;
}

ftpVelkosoftware::ftpVelkosoftware() : Object(Class()) {}

std::shared_ptr<const xbase::ClassInfo> ftpVelkosoftware::Class() {
  using Self = ftpVelkosoftware;
  // A missing or wrongly typed script argument becomes an empty text or false instead of an error.
  auto text = [](std::span<const Value> a, size_t i) { return i < a.size() && a[i].is_text() ? a[i].text() : std::string(); };
  auto flag = [](std::span<const Value> a, size_t i) { return i < a.size() && a[i].is_logical() && a[i].logical(); };
  static const auto info =
      xbase::ClassBuilder<Self>("FTPVELKOSOFTWARE")
          .Property(
              "ovelkoFTP", xbase::MemberType::kAny,
              [](const Self& self) { return self.ftp_ ? Value::FromObject(self.ftp_) : Value(); }, nullptr)
          .Method("New",
                  [](xbase::Object& self, std::span<const Value> a) {
                    // Answers the object itself, so a script can chain a call after New.
                    static_cast<Self&>(self).New(a.empty() ? Value() : a[0]);
                    return Value::FromObject(self.shared_from_this());
                  })
          .Method("Connect",
                  [](xbase::Object& self, std::span<const Value>) {
                    static_cast<Self&>(self).Connect();
                    return Value();
                  })
          .Method("file",
                  [text, flag](xbase::Object& self, std::span<const Value> a) {
                    return Value::Logical(static_cast<Self&>(self).file(text(a, 0), flag(a, 1)));
                  })
          .Method("delete",
                  [text, flag](xbase::Object& self, std::span<const Value> a) {
                    return Value::Logical(static_cast<Self&>(self).Delete(text(a, 0), flag(a, 1)));
                  })
          .Method("upload",
                  [text, flag](xbase::Object& self, std::span<const Value> a) {
                    return Value::Logical(static_cast<Self&>(self).upload(text(a, 0), text(a, 1), flag(a, 2)));
                  })
          .Method("download",
                  [text, flag](xbase::Object& self, std::span<const Value> a) {
                    return Value::Logical(static_cast<Self&>(self).download(text(a, 0), text(a, 1), flag(a, 2)));
                  })
          .Method("directory",
                  [text, flag](xbase::Object& self, std::span<const Value> a) {
                    Value names = Value::NewArray();
                    for (const std::string& name : static_cast<Self&>(self).directory(text(a, 0), text(a, 1), flag(a, 2)))
                      names.array().push_back(Value::Text(name));
                    return names;
                  })
          .Method("Disconnect",
                  [](xbase::Object& self, std::span<const Value>) {
                    static_cast<Self&>(self).Disconnect();
                    return Value();
                  })
          .Build();
  return info;
}

void ftpVelkosoftware::New(const Value& parent) {
  (void)parent;  // the connection belongs to this object
  const UpdateServerSettings settings = ReadUpdateServerSettings();
  ftp_ = std::make_shared<vFTPCommands>();
  ftp_->Set("cUser", Value::Text(settings.user));
  ftp_->Set("cPassword", Value::Text(settings.password));
  ftp_->Set("cServer", Value::Text(settings.server));
  ftp_->set_tls(settings.tls);
  // Connect relies on this flag: with an empty server it logs and returns without contacting
  // anything.
  has_server_ = !settings.server.empty();
}

void ftpVelkosoftware::Connect() {
  // A Connect before New first builds the connection from the settings.
  if (ftp_ == nullptr) New();
  if (!has_server_) {
    os::DebugOutput("ftpVelkosoftware: sin servidor de actualizaciones ([Actualizar] Servidor)");
    return;
  }
  ftp_->Connect();
}

// The flag argument is ignored; without a connection the answer is false.
bool ftpVelkosoftware::file(const std::string& remote, bool) { return ftp_ != nullptr && ftp_->File(Value::Text(remote)); }

// Delete and upload always answer false after a debug line.
bool ftpVelkosoftware::Delete(const std::string&, bool) {
  os::DebugOutput("ftpVelkosoftware: el servidor de actualizaciones no admite borrar archivos");
  return false;
}

bool ftpVelkosoftware::upload(const std::string&, const std::string&, bool) {
  os::DebugOutput("ftpVelkosoftware: el servidor de actualizaciones no admite subir archivos");
  return false;
}

bool ftpVelkosoftware::download(const std::string& remote, const std::string& local, bool) {
  return ftp_ != nullptr && ftp_->Download(Value::Text(remote), Value::Text(local));
}

std::vector<std::string> ftpVelkosoftware::directory(const std::string& folder, const std::string&, bool) {
  if (ftp_ == nullptr) return {};
  return ftp_->Directory(folder);
}

void ftpVelkosoftware::Disconnect() {
  if (ftp_ != nullptr) ftp_->Disconnect();
}

// Compares part by part as numbers and answers -1, 0 or 1, or nothing when either side does not
// parse. For example, "1.2" against "1.10" is {1,2,0,0} < {1,10,0,0}, so -1, where a text
// comparison would say the opposite.
std::optional<int> CompareVersions(std::string_view a, std::string_view b) {
  const auto left = VersionNumbers(a);
  const auto right = VersionNumbers(b);
  if (!left || !right) return std::nullopt;
  for (size_t i = 0; i < 4; ++i)
    if ((*left)[i] != (*right)[i]) return (*left)[i] < (*right)[i] ? -1 : 1;
  return 0;
}

void CheckForUpdate() {
  xbase::GuardedStep(
      [] {
        const Value check = OptionalSetting("CONFIG_VerificaActualizar");
        // Runs only when the setting is nil or logical true; false, text or any other value skips
        // the check.
        if (!check.is_nil() && !(check.is_logical() && check.logical())) return;
        const std::string name = std::string(xbase::TrimBlanks(SettingText("cAppRegister"))) + ".udv";
        AppData().Set("cUpdateFile", Value::Text(name));
        // Cleared before any network step, so a failure anywhere afterwards leaves no update flag
        // set.
        UpdateSysDisable();

        auto preset = std::make_shared<ftpVelkosoftware>();
        preset->New();
        // The check is bounded: five seconds to connect, twenty in all, and at most the descriptor
        // cap downloaded.
        preset->ovelkoFTP()->set_connect_timeout(std::chrono::seconds(5));
        preset->ovelkoFTP()->set_deadline(std::chrono::steady_clock::now() + std::chrono::seconds(20));
        preset->ovelkoFTP()->set_max_download(kMaxDescriptor);
        preset->Connect();
        const std::string remote = "/UpdateV/" + name;
        const std::string local = HomePath(SettingText("DIR_Sistema") + name);
        // file confirms that the descriptor exists before download fetches it into the system
        // folder.
        if (preset->file(remote, true) && preset->download(remote, local, true)) {
          // Only a descriptor downloaded whole in this run counts.
          const std::string announced = std::string(xbase::TrimBlanks(kit::IniFile(local).ReadString("Update", "version", "")));
          // The announced version must be strictly newer; an equal or older one leaves lUpdateVS
          // false.
          const auto newer = CompareVersions(announced, kit::Application().version());
          if (!newer) {
            os::DebugOutput("UpdateCheck: versi\xF3n no v\xE1lida en " + name);
          } else if (*newer > 0) {
            AppData().Set("lUpdateVS", Value::Logical(true));
          }
        }
        preset->Disconnect();
      },
      [](const xbase::ErrorRef& error) {
        // Any error during the check clears the flag and leaves one debug line with its
        // description.
        UpdateSysDisable();
        os::DebugOutput("UpdateCheck: " + error->description);
      });
}
