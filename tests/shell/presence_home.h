#pragma once

// A shared installation for the presence, agenda, messenger and notes tests: a temporary folder
// with the data, system and users folders, AppData's folders and data sources on them, and a
// logged-in VUser with a station identity of the test's choosing.

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "helpers/vappdata.h"
#include "helpers/vdatabases.h"
#include "helpers/vtoolsnumber.h"
#include "platform/dbf/field_codec.h"
#include "platform/dbf/table.h"
#include "platform/os/env.h"
#include "screen/data/tdatasource.h"
#include "shell/vuser.h"
#include "support/qt_application.h"
#include "support/temp_folder.h"
#include "user_files.h"

namespace presence_testing {

class PresenceHome {
 public:
  PresenceHome() {
    ResetAppData();
    for (const char* folder : {"Datos", "Sistema", "Usuarios"}) std::filesystem::create_directories(root() / folder);
    VAppData& settings = AppData();
    settings.AddData("DIR_Datos", xbase::Value::Text(data() + "/"));
    settings.AddData("DIR_Sistema", xbase::Value::Text(system() + "/"));
    settings.AddData("DIR_Usuarios", xbase::Value::Text(users() + "/"));
    settings.Set("RDD", xbase::Value::Text("DBFCDX"));
    auto data_source = std::make_shared<TCdxDataSource>(data());
    data_source->kit_source().nTimeOut = 0;
    auto system_source = std::make_shared<TCdxDataSource>(system());
    system_source->kit_source().nTimeOut = 0;
    settings.Set("oDataSource", xbase::Value::FromObject(data_source));
    settings.Set("oDSourceCalendar", xbase::Value::FromObject(system_source));
  }
  ~PresenceHome() {
    VDATASOURCECLOSEALL();
    ResetAppData();
    helpers::SetStationIdentity(std::nullopt, std::nullopt);
  }
  PresenceHome(const PresenceHome&) = delete;
  PresenceHome& operator=(const PresenceHome&) = delete;

  std::filesystem::path root() const { return folder_.path(); }
  std::string data() const { return (root() / "Datos").string(); }
  std::string system() const { return (root() / "Sistema").string(); }
  std::string users() const { return (root() / "Usuarios").string(); }

  // A user file (version 3.1, password in clear) of `level`.
  void AddUser(const std::string& name, int level = 1) const {
    user_files::WriteBytes(root() / "Usuarios" / (name + ".AcV"), user_files::FileBytes("3.1", "clave", level));
  }

  // The station takes `net_name` and `address`; `user` (made when missing) logs in there and
  // becomes AppData:TAppUser.
  std::shared_ptr<VUser> LogIn(const std::string& user, int level, const std::string& net_name,
                               const std::string& address) const {
    helpers::SetStationIdentity(net_name, address);
    if (!std::filesystem::exists(root() / "Usuarios" / (user + ".AcV"))) AddUser(user, level);
    auto logged = std::make_shared<VUser>();
    logged->New();
    logged->Open(user);
    logged->Close();
    AppData().AddData("TAppUser", xbase::Value::FromObject(logged));
    return logged;
  }

 private:
  testing_support::QtApplication app_;
  testing_support::TempFolder folder_;
};

// The rows of a table as an independent reader sees them: field name -> trimmed text (logicals
// "T"/"F", dates yyyymmdd), deleted ones left out.
inline std::vector<std::map<std::string, std::string>> ReadRows(const std::string& path) {
  std::vector<std::map<std::string, std::string>> rows;
  std::unique_ptr<dbf::Table> table;
  if (!dbf::Table::Open(os::Env::Default(), path, {dbf::OpenMode::kShared, true}, table).ok()) return rows;
  uint32_t count = 0;
  (void)table->RecordCount(count);
  std::string record;
  for (uint32_t number = 1; number <= count; ++number) {
    if (!table->ReadRecord(number, record).ok() || record[0] == '*') continue;
    std::map<std::string, std::string> row;
    for (const dbf::Field& field : table->fields()) row[field.name] = std::string(dbf::TrimmedText(field, record));
    rows.push_back(row);
  }
  return rows;
}

// Runs `body` in `count` child processes that start together (a gate pipe opened at once) and
// answers their exit codes.
inline std::vector<int> RunTogether(int count, const std::function<int(int)>& body) {
  int gate[2];
  if (pipe(gate) != 0) return {};
  std::vector<pid_t> children;
  for (int i = 0; i < count; ++i) {
    const pid_t pid = fork();
    if (pid == 0) {
      close(gate[1]);
      char go = 0;
      if (read(gate[0], &go, 1) != 1) _exit(90);
      _exit(body(i));
    }
    children.push_back(pid);
  }
  close(gate[0]);
  const std::string go(size_t(count), 'g');
  (void)!write(gate[1], go.data(), go.size());
  close(gate[1]);
  std::vector<int> codes;
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }
  return codes;
}

// A child process that runs `setup`, reports, and then waits until released (the object goes).
class HeldChild {
 public:
  explicit HeldChild(const std::function<bool()>& setup) {
    int ready[2], release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(release[1]);
      const char answer = setup() ? 'y' : 'n';
      (void)!write(ready[1], &answer, 1);
      char ignored;
      while (read(release[0], &ignored, 1) > 0) {
      }
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char answer = 'n';
    ok_ = read(ready[0], &answer, 1) == 1 && answer == 'y';
    close(ready[0]);
  }
  ~HeldChild() { Release(); }
  HeldChild(const HeldChild&) = delete;
  HeldChild& operator=(const HeldChild&) = delete;
  bool ok() const { return ok_; }
  void Release() {
    if (release_ >= 0) close(release_);
    release_ = -1;
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool ok_ = false;
};

}  // namespace presence_testing
