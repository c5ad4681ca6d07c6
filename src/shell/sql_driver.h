#pragma once

#include <memory>

class Connect;

// The connection settings of a SQL back end, built from the server INI of the system folder by
// AppData:RDD:
//   "SQL"       DIR_Sistema + "SQL.Ini": [SQL] Connect "LAN" -> SQLConnectLan, "WAN" ->
//               SQLConnectWan, New(SQL_DataSource, SQL_InitialCatalog)
//   "MySQL"     only while AppData:lUseMySQL is .T.: DIR_Sistema + "MySQL.Ini": [SQL] Connect
//               "LAN" -> MySQLConnectLan, "WAN" -> MySQLConnectWan, New(SQL_Server, SQL_DataBase)
//   "Firebird"  DIR_Sistema + "Firebird.Ini": FirebirdConnect, New(FIREBIRD_Server,
//               FIREBIRD_DataBase)
// The INI is loaded whole into AppData (DATAFROMINI). The account comes from the same file, read
// as written: [SQL] UserID (default "dbo" for SQL Server, "root" for MySQL) and Password, or
// [FIREBIRD] Password (user "SYSDBA"); no password is built in, and the password member that
// DATAFROMINI added is emptied again so that no script reads it from the settings. Any other
// RDD, or a Connect value other than "LAN" / "WAN", builds nothing (null).
std::shared_ptr<Connect> SqlDriverFromSettings();
