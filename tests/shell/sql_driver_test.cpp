/*
 * Checks how SqlDriverFromSettings turns the RDD setting, the lUseMySQL flag and an INI in the
 * home's Sistema folder into a connection object and its connect string. The fixture points the
 * application's cDirectory at a temporary home and DIR_Sistema at its Sistema subfolder, then puts
 * the earlier directory back afterwards. Build sets the two settings before each call, so every
 * case reuses one settings object while the INI files stay in place. Each case compares the
 * connect string, or an empty string when nothing is built, and checks that any password member
 * left in the settings is empty.
 */
#include "shell/sql_driver.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "helpers/vappdata.h"
#include "platform/kit/app/x_application.h"
#include "screen/data/connect.h"
#include "support/temp_folder.h"

namespace {

using xbase::Value;

class SqlDriverTest : public ::testing::Test {
 protected:
  // The settings are reset first so nothing from an earlier test leaks in, and the previous
  // directory is saved before cDirectory is overwritten so TearDown can restore it.
  void SetUp() override {
    ResetAppData();
    home_before_ = kit::Application().directory();
    kit::Application().Set("cDirectory", Value::Text(home_.path().string() + "/"));
    std::filesystem::create_directory(home_.path() / "Sistema");
    AppData().AddData("DIR_Sistema", Value::Text("Sistema\\"));
  }
  void TearDown() override {
    kit::Application().Set("cDirectory", Value::Text(home_before_));
    ResetAppData();
  }
  void WriteIni(const std::string& name, const std::string& text) {
    std::ofstream(home_.path() / "Sistema" / name, std::ios::binary) << text;
  }
  // Every call overwrites the RDD and lUseMySQL values the previous case left, while the INI files
  // and the other settings members stay as they are.
  std::shared_ptr<Connect> Build(const std::string& rdd, bool use_mysql = false) {
    AppData().Set("RDD", Value::Text(rdd));
    AppData().AddData("lUseMySQL", Value::Logical(use_mysql));
    return SqlDriverFromSettings();
  }

  testing_support::TempFolder home_;
  std::string home_before_;
};

TEST_F(SqlDriverTest, BuildsTheDriverTheBackEndAndItsIniName) {
  WriteIni("SQL.Ini", "[SQL]\r\nConnect=WAN\r\nDataSource=SRV\r\nInitialCatalog=Fondo\r\n");
  WriteIni("MySQL.Ini", "[SQL]\r\nConnect=LAN\r\nServer=/run/mysqld/mysqld.sock\r\nDataBase=fondo\r\n"
                        "UserID=cajero\r\nPassword=0&12345\r\n");
  WriteIni("Firebird.Ini", "[FIREBIRD]\r\nServer=10.0.0.2\r\nDataBase=C:\\DATA\\DB.FDB\r\nPassword=.T.\r\n");
  struct Case {
    const char* rdd;
    bool use_mysql;
    const char* expected;  // "" when nothing is built
  };
  const Case cases[] = {
      {"SQL", false, "Provider=SQLOLEDB.1; User ID=dbo;Password=; Data Source=SRV,1433; Initial Catalog=Fondo"},
      // The password as the file holds it, not as the settings would convert it.
      {"MySQL", true,
       "Provider=MSDASQL; Driver={MySQL ODBC 3.51 Driver}; UID=cajero;Pwd=0&12345; Server=/run/mysqld/mysqld.sock;"
       "DataBase=fondo; Option=32"},
      {"MySQL", false, ""},
      {"Firebird", false,
       "DNS=firebird; Driver={Firebird/InterBase(r) driver}; Dbname=10.0.0.2:C:\\DATA\\DB.FDB; "
       "CHARSET=NONE;UID=SYSDBA;Pwd=.T."},
      {"DBFCDX", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rdd) + (c.use_mysql ? " with MySQL on" : ""));
    const std::shared_ptr<Connect> driver = Build(c.rdd, c.use_mysql);
    // A null driver is compared as an empty string, which is how the cases mark that nothing was
    // built.
    EXPECT_EQ(driver ? driver->ConnectString() : std::string(), c.expected);
    // No password stays in the settings for scripts to read.
    for (const char* member : {"SQL_Password", "FIREBIRD_Password"}) {
      if (AppData().HasMember(member)) {
        EXPECT_EQ(AppData().Get(member).text(), "") << member;
      }
    }
  }
  // After all five cases SQL_Server still holds the socket path from MySQL.Ini, even though the
  // Firebird and DBFCDX cases ran after it.
  ASSERT_TRUE(AppData().HasMember("SQL_Server"));
  EXPECT_EQ(AppData().Get("SQL_Server").text(), "/run/mysqld/mysqld.sock");
}

TEST_F(SqlDriverTest, AnUnknownConnectOrAMissingIniBuildsNothing) {
  WriteIni("SQL.Ini", "[SQL]\r\nConnect=VPN\r\nDataSource=SRV\r\nPassword=secreta\r\n");
  // VPN is neither of the Connect values the first test uses, and no driver is expected; the
  // password read from this file must still be cleared from the settings.
  EXPECT_EQ(Build("SQL"), nullptr);
  EXPECT_EQ(AppData().Get("SQL_Password").text(), "");
  // Without MySQL.Ini the Connect entry is missing.
  ResetAppData();
  AppData().AddData("DIR_Sistema", Value::Text("Sistema\\"));
  EXPECT_EQ(Build("MySQL", true), nullptr);
  // Without an account in the file the user is the default and the password empty.
  WriteIni("MySQL.Ini", "[SQL]\r\nConnect=WAN\r\nServer=db\r\nDataBase=fondo\r\n");
  const auto driver = Build("MySQL", true);
  ASSERT_NE(driver, nullptr);
  // User and password are read from the driver object itself, which here holds the values expected
  // when the INI names no account.
  EXPECT_EQ(driver->Text("cUserID"), "root");
  EXPECT_EQ(driver->Text("cPassword"), "");
}

}  // namespace
