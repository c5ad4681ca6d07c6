/*
 * Builds the database connection object for the back end that the RDD setting names. Each branch
 * loads that back end's server INI into the settings and picks the connection class, for SQL and
 * MySQL by the trimmed SQL_Connect value. It then gives the driver the server and database
 * settings and the account read straight from the file. A null result means no branch built
 * anything.
 */
#include "shell/sql_driver.h"

#include <string>

#include "helpers/vappdata.h"
#include "platform/kit/data/ini_file.h"
#include "screen/data/connect.h"
#include "shell/frame_settings.h"

namespace {

using xbase::Value;

// The server INI of the system folder, loaded into the settings; its path.
std::string LoadServerIni(const std::string& file_name) {
  const std::string path = HomePath(SettingText("DIR_Sistema") + file_name);
  DATAFROMINI(path);
  return path;
}

// The password as the file holds it; the settings' copy of it is emptied.
std::string TakePassword(const std::string& path, const char* section) {
  // Read from the file itself, because the settings copy that DATAFROMINI made is blanked just
  // below.
  const std::string password = kit::IniFile(path).ReadString(section, "Password");
  const std::string member = std::string(section) + "_Password";
  // Blanked only when present, so no empty member is created.
  if (AppData().HasMember(member)) AppData().Set(member, Value::Text(""));
  return password;
}

void SetAccount(Connect& driver, const std::string& path, const char* section, std::string_view default_user) {
  const std::string user = kit::IniFile(path).ReadString(section, "UserID");
  // An empty UserID falls back to the given default, e.g. "dbo" for SQL Server.
  driver.Set("cUserID", Value::Text(user.empty() ? std::string(default_user) : user));
  driver.Set("cPassword", Value::Text(TakePassword(path, section)));
}

}  // namespace

std::shared_ptr<Connect> SqlDriverFromSettings() {
  const std::string rdd = SettingText("RDD");
  std::shared_ptr<Connect> driver;
  if (rdd == "SQL") {
    const std::string path = LoadServerIni("SQL.Ini");
    const std::string mode = TrimmedText(Setting("SQL_Connect"));
    // The match is exact, so any value other than "LAN" or "WAN" leaves driver null, and the
    // password is still taken out of the settings.
    if (mode == "LAN") driver = std::make_shared<SQLConnectLan>();
    if (mode == "WAN") driver = std::make_shared<SQLConnectWan>();
    if (driver) {
      driver->New(Setting("SQL_DataSource"), Setting("SQL_InitialCatalog"));
      SetAccount(*driver, path, "SQL", "dbo");
    } else {
      (void)TakePassword(path, "SQL");
    }
  } else if (rdd == "MySQL" && SettingIsOn("lUseMySQL")) {
    const std::string path = LoadServerIni("MySQL.Ini");
    const std::string mode = TrimmedText(Setting("SQL_Connect"));
    if (mode == "LAN") driver = std::make_shared<MySQLConnectLan>();
    if (mode == "WAN") driver = std::make_shared<MySQLConnectWan>();
    if (driver) {
      driver->New(Setting("SQL_Server"), Setting("SQL_DataBase"));
      SetAccount(*driver, path, "SQL", "root");
    } else {
      (void)TakePassword(path, "SQL");
    }
  } else if (rdd == "Firebird") {
    const std::string path = LoadServerIni("Firebird.Ini");
    driver = std::make_shared<FirebirdConnect>();
    driver->New(Setting("FIREBIRD_Server"), Setting("FIREBIRD_DataBase"));
    driver->Set("cPassword", Value::Text(TakePassword(path, "FIREBIRD")));
  }
  return driver;
}
