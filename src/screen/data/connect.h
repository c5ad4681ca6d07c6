#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/xbase/object.h"
#include "platform/xbase/value.h"

// Connection settings of the SQL back ends: one object, held in AppData:oSQLDriver, whose
// Connect answers the connection string the data source hands to the provider.
//
//   Connect                         cUserID "dbo", cPassword "", cHost, cProvider, cPort "", hConnect
//     SQLConnect                    SQL Server through OLE DB
//       SQLConnectLan, SQLConnectWan
//     MySQLConnect                  MySQL/MariaDB through ODBC
//       MySQLConnectLan, MySQLConnectWan
//     FirebirdConnect               Firebird through ODBC
//
// The language sees the classes by these names, with the methods New(server, database), which
// answers the object, and Connect(). A value that holds ";", "{", "}", "=" or a quote is quoted in
// the string (ODBC: in braces with "}" doubled; OLE DB: in double quotes with '"' doubled), so no
// value can add a key of its own; plain values give the plain strings. No password is written
// anywhere but into the string Connect answers.
class Connect : public xbase::Object {
 public:
  Connect();
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // New(server, database): sets them (and the subclass's user); answers the object.
  virtual void New(const xbase::Value& server, const xbase::Value& database);
  // The connection string; "" for the plain base.
  virtual std::string ConnectString() const { return {}; }

  // A member's text ("" for nil and other types; a number by its text form).
  std::string Text(std::string_view member) const;

 protected:
  explicit Connect(std::shared_ptr<const xbase::ClassInfo> class_info);
};

class SQLConnect : public Connect {
 public:
  SQLConnect();
  static std::shared_ptr<const xbase::ClassInfo> Class();
  void New(const xbase::Value& server, const xbase::Value& database) override;
  std::string ConnectString() const override;

 protected:
  explicit SQLConnect(std::shared_ptr<const xbase::ClassInfo> class_info);
};

class SQLConnectLan final : public SQLConnect {
 public:
  SQLConnectLan();
  static std::shared_ptr<const xbase::ClassInfo> Class();
};

// Over the Internet: the port 1433 and no "Persist Security Info".
class SQLConnectWan final : public SQLConnect {
 public:
  SQLConnectWan();
  static std::shared_ptr<const xbase::ClassInfo> Class();
};

class MySQLConnect : public Connect {
 public:
  MySQLConnect();
  static std::shared_ptr<const xbase::ClassInfo> Class();
  // Sets the server, the database and the user "root".
  void New(const xbase::Value& server, const xbase::Value& database) override;
  std::string ConnectString() const override;

 protected:
  explicit MySQLConnect(std::shared_ptr<const xbase::ClassInfo> class_info);
};

class MySQLConnectLan final : public MySQLConnect {
 public:
  MySQLConnectLan();
  static std::shared_ptr<const xbase::ClassInfo> Class();
};

// Over the Internet: the port 3306.
class MySQLConnectWan final : public MySQLConnect {
 public:
  MySQLConnectWan();
  static std::shared_ptr<const xbase::ClassInfo> Class();
};

class FirebirdConnect final : public Connect {
 public:
  FirebirdConnect();
  static std::shared_ptr<const xbase::ClassInfo> Class();
  // Sets the server address and the database, writes the database's name (only) to the debug
  // output and sets the user "SYSDBA"; the password is the caller's (the server INI's).
  void New(const xbase::Value& server, const xbase::Value& database) override;
  std::string ConnectString() const override;
};

// A value as an ODBC connection string carries it: as it is when plain, else in braces with
// "}" doubled.
std::string OdbcValue(std::string_view value);
// A value as an OLE DB connection string carries it: as it is when plain, else in double
// quotes with '"' doubled.
std::string OleDbValue(std::string_view value);

// Registers the classes by name (SQLCONNECTLAN(), ...), in the full registry only.
void RegisterConnectClasses();
