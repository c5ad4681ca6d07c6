/*
 * Checks the Connect drivers: the connection string each builds, how server, database and password
 * values are quoted so they stay one value, their script names, defaults and debug log. Made calls
 * New with a server and a database and returns the driver, so every case starts from those two
 * values plus member defaults. The AdoDataSourceTest fixture redirects stop boxes into boxes_ and
 * clears application data around each test. Its test opens a real MariaDB account through
 * ADO_DATASOURCE, drives the resulting data source from scripts, then checks what a refused login
 * and the other drivers produce.
 */
#include "screen/data/connect.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "helpers/settings_functions.h"
#include "helpers/vappdata.h"
#include "helpers/vmessagehook.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/expression.h"
#include "platform/xbase/registry.h"
#include "screen/data/tsqldatasource.h"
#include "screen/data/vdbuse.h"
#include "support/mariadb_server.h"
#include "support/qt_application.h"
#include "support/temp_folder.h"

namespace {

using xbase::Value;

struct StringCase {
  const char* what;
  std::shared_ptr<Connect> driver;
  const char* server;
  const char* database;
  const char* expected;
};

std::shared_ptr<Connect> Made(std::shared_ptr<Connect> driver, const char* server, const char* database) {
  driver->New(Value::Text(server), Value::Text(database));
  return driver;
}

TEST(ConnectTest, ConnectionStringsByteForByte) {
  // The expected strings are compared byte for byte: separators, spaces and default ports such as
  // 1433 and 3306 included.
  const StringCase cases[] = {
      {"SQL Server, local network", std::make_shared<SQLConnectLan>(), "SRV", "DB",
       "Provider=SQLOLEDB.1; User ID=dbo;Password=; Persist Security Info=False; Data Source=SRV; Initial Catalog=DB"},
      {"SQL Server, Internet", std::make_shared<SQLConnectWan>(), "SRV", "DB",
       "Provider=SQLOLEDB.1; User ID=dbo;Password=; Data Source=SRV,1433; Initial Catalog=DB"},
      {"MySQL, Internet", std::make_shared<MySQLConnectWan>(), "HOST", "DB",
       "Provider=MSDASQL; Driver={MySQL ODBC 3.51 Driver}; UID=root;Pwd=; Server=HOST;Port=3306; DataBase=DB; "
       "Option=32"},
      {"MySQL, local network", std::make_shared<MySQLConnectLan>(), "HOST", "DB",
       "Provider=MSDASQL; Driver={MySQL ODBC 3.51 Driver}; UID=root;Pwd=; Server=HOST;DataBase=DB; Option=32"},
      {"Firebird without an address", std::make_shared<FirebirdConnect>(), "", "C:\\DATA\\DB.FDB",
       "DNS=firebird; Driver={Firebird/InterBase(r) driver}; Dbname=C:\\DATA\\DB.FDB; CHARSET=NONE;UID=SYSDBA;Pwd="},
      {"Firebird with an address", std::make_shared<FirebirdConnect>(), "10.0.0.2", "C:\\DATA\\DB.FDB",
       "DNS=firebird; Driver={Firebird/InterBase(r) driver}; Dbname=10.0.0.2:C:\\DATA\\DB.FDB; "
       "CHARSET=NONE;UID=SYSDBA;Pwd="},
  };
  for (const StringCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Made(c.driver, c.server, c.database)->ConnectString(), c.expected);
  }
  // A password and a port set by the caller; "Persist Security Info" True.
  auto lan = Made(std::make_shared<SQLConnectLan>(), "SRV", "DB");
  lan->Set("cPassword", Value::Text("clave"));
  lan->Set("lPersistSecurityInfo", Value::Logical(true));
  // Setting cPort adds ",port" to the LAN driver's Data Source, which has no port by default.
  lan->Set("cPort", Value::Text("1500"));
  EXPECT_EQ(lan->ConnectString(),
            "Provider=SQLOLEDB.1; User ID=dbo;Password=clave; Persist Security Info=True; Data Source=SRV,1500; "
            "Initial Catalog=DB");
}

TEST(ConnectTest, HostileValuesCannotAddKeys) {
  auto sql = Made(std::make_shared<SQLConnectWan>(), "SRV;Provider=Evil", "DB");
  sql->Set("cPassword", Value::Text("a\"b;c"));
  // For SQL Server, a value holding ";" or a quote is wrapped in double quotes with inner quotes
  // doubled; the port is joined to the server before quoting, so ",1433" ends up inside the
  // quotes.
  EXPECT_EQ(sql->ConnectString(),
            "Provider=SQLOLEDB.1; User ID=dbo;Password=\"a\"\"b;c\"; Data Source=\"SRV;Provider=Evil,1433\"; "
            "Initial Catalog=DB");
  auto mysql = Made(std::make_shared<MySQLConnectLan>(), "HOST", "DB}; Driver={Other");
  mysql->Set("cPassword", Value::Text("p=1"));
  // For MySQL, such values are wrapped in braces and a closing brace inside is doubled, so the
  // database stays one value.
  EXPECT_EQ(mysql->ConnectString(),
            "Provider=MSDASQL; Driver={MySQL ODBC 3.51 Driver}; UID=root;Pwd={p=1}; Server=HOST;"
            "DataBase={DB}}; Driver={Other}; Option=32");
  auto firebird = Made(std::make_shared<FirebirdConnect>(), "", "x'; UID=admin");
  // Firebird wraps the database path in braces the same way.
  EXPECT_EQ(firebird->ConnectString(),
            "DNS=firebird; Driver={Firebird/InterBase(r) driver}; Dbname={x'; UID=admin}; CHARSET=NONE;UID=SYSDBA;Pwd=");
}

TEST(ConnectTest, ClassesByNameAndFirebirdLogsTheDatabaseOnly) {
  RegisterTableOpeningFunctions();
  const xbase::CompileOptions full{&xbase::FullRegistry(), nullptr};
  // A script can create a driver by class name, chain New, and get the connection string back from
  // Connect().
  EXPECT_EQ(xbase::EvaluateText("MySQLConnectWan():New('H', 'D'):Connect()", full).text(),
            "Provider=MSDASQL; Driver={MySQL ODBC 3.51 Driver}; UID=root;Pwd=; Server=H;Port=3306; DataBase=D; Option=32");
  // The class is registered in the full registry but not in the safe one.
  EXPECT_FALSE(xbase::SafeRegistry().Has("SQLCONNECTLAN"));
  // Members and defaults.
  auto wan = std::make_shared<SQLConnectWan>();
  // lPersistSecurityInfo has no default, which is why the plain strings above read "False".
  EXPECT_TRUE(wan->Get("lPersistSecurityInfo").is_nil());
  EXPECT_EQ(wan->Get("cUserID").text(), "dbo");
  EXPECT_EQ(std::make_shared<FirebirdConnect>()->Get("cOption").text(), "32");

  testing_support::TempFolder folder;
  const std::string log = folder.File("debug.txt");
  os::SetDebugFile(log);
  auto firebird = Made(std::make_shared<FirebirdConnect>(), "srv", "C:\\DATA\\DB.FDB");
  firebird->Set("cPassword", Value::Text("Oculta"));
  (void)firebird->ConnectString();
  // Debug output is switched off before the file is read back.
  os::SetDebugFile("");
  std::ifstream in(log, std::ios::binary);
  const std::string written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_NE(written.find("C:\\DATA\\DB.FDB"), std::string::npos) << written;
  EXPECT_EQ(written.find("Oculta"), std::string::npos) << written;
  // Neither the password nor the server name appears in the log; only the database path does.
  EXPECT_EQ(written.find("srv"), std::string::npos) << written;
}

class AdoDataSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAppData();
    // Stop boxes are collected here rather than shown, so the test can read their texts.
    helpers::SetStopBoxHook([this](std::string_view text, std::string_view) { boxes_.emplace_back(text); });
  }
  void TearDown() override {
    helpers::SetStopBoxHook({});
    ResetAppData();
  }
  testing_support::QtApplication app_;
  std::vector<std::string> boxes_;
};

TEST_F(AdoDataSourceTest, ConnectsWithTheMySqlSettingsOnly) {
  FONDO_REQUIRE_MARIADB(server);
  const auto account = server.NewAccount();
  // The server's socket path serves as the host name for the LAN MySQL driver.
  auto driver = Made(std::make_shared<MySQLConnectLan>(), server.socket().c_str(), account.database.c_str());
  driver->Set("cUserID", Value::Text(account.user));
  driver->Set("cPassword", Value::Text(account.password));
  // ADO_DATASOURCE reads the driver from oSQLDriver in the application data.
  AppData().Set("oSQLDriver", Value::FromObject(driver));

  auto source = std::dynamic_pointer_cast<TSqlDataSource>(ADO_DATASOURCE());
  // On failure, the first stop box explains why no source was made.
  ASSERT_NE(source, nullptr) << (boxes_.empty() ? "" : boxes_[0]);
  EXPECT_TRUE(source->kit_source().lConnected);
  EXPECT_TRUE(boxes_.empty());
  // Scripts reach its methods; values are bound.
  AppData().Set("oDataSource", Value::FromObject(source));
  const xbase::CompileOptions full{&xbase::FullRegistry(), nullptr};
  RegisterTableOpeningFunctions();
  RegisterSettingsFunctions();
  EXPECT_TRUE(xbase::EvaluateText("VAPPDATA():oDataSource:Execute('CREATE TABLE t (a CHAR(9), b DATETIME, c BIT)')", full)
                  .logical());
  // The "?" markers take the array's values in order, so the quote in "it's" needs no escaping;
  // CtoD reads '05/01/2024' day first.
  EXPECT_TRUE(xbase::EvaluateText("VAPPDATA():oDataSource:Execute('INSERT INTO t VALUES (?, ?, ?)', "
                                  "{\"it's\", CtoD('05/01/2024'), .T.})",
                                  full)
                  .logical());
  EXPECT_TRUE(xbase::EvaluateText("VAPPDATA():oDataSource:File('t')", full).logical());
  // "c + 0" turns the BIT column into a number so it reads back as "1".
  EXPECT_EQ(server.Rows("SELECT a, b, c + 0 FROM t", account.database),
            (std::vector<std::vector<std::string>>{{"it's", "2024-01-05 00:00:00", "1"}}));

  // A refused connection: the server's text, never the password, and nothing made.
  driver->Set("cPassword", Value::Text("equivocada"));
  // Each call to ADO_DATASOURCE connects again, so the changed password takes effect.
  EXPECT_EQ(ADO_DATASOURCE(), nullptr);
  ASSERT_EQ(boxes_.size(), 1u);
  // The box starts with kSqlRefused and carries the server's own message.
  EXPECT_EQ(boxes_[0].rfind(std::string(kSqlRefused), 0), 0u) << boxes_[0];
  EXPECT_NE(boxes_[0].find("Access denied"), std::string::npos) << boxes_[0];
  EXPECT_EQ(boxes_[0].find("equivocada"), std::string::npos);

  // SQL Server and Firebird stay unavailable.
  for (std::shared_ptr<Connect> other :
       {std::shared_ptr<Connect>(std::make_shared<SQLConnectLan>()), std::shared_ptr<Connect>(std::make_shared<FirebirdConnect>())}) {
    AppData().Set("oSQLDriver", Value::FromObject(other));
    EXPECT_EQ(ADO_DATASOURCE(), nullptr);
  }
  // One refused box plus one unavailable box for each of the two other drivers makes 3.
  EXPECT_EQ(boxes_.size(), 3u);
  EXPECT_EQ(boxes_.back(), std::string(kSqlUnavailable));
}

}  // namespace
