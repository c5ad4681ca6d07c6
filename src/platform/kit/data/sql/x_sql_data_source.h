#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <QString>
#include <QVariant>
#include <QVariantList>

#include "platform/kit/data/data_source.h"
#include "platform/os/env.h"

class QSqlQuery;

namespace kit {

// Where a SQL data source connects (Qt SQL's MariaDB/MySQL driver).
struct SqlConnection {
  // A host name, or the path of the server's Unix socket when it begins with "/".
  std::string host;
  int port = 0;  // 0: the driver's default
  std::string database;
  std::string user;
  std::string password;
};

// A statement the server refused (or a connection it did not give): the server's error number
// and text (code page 1252). Number 0 with a text: the driver's own failure.
struct SqlError {
  int number = 0;
  std::string text;
  // "number: text", as the error list and the logs show it.
  std::string Line() const;
  // Whether the server undid the whole transaction, or the connection is gone, rather than the
  // one statement: a deadlock, a lock wait given up, a lost or killed connection.
  bool LostTransaction() const;
  bool LostConnection() const;
};

// A name (table, column) for a statement: in backticks, a backtick inside doubled.
std::string QuoteSqlName(std::string_view name);
// Whether `name` is a letter followed by letters, digits or "_" (ASCII), at most 64 characters.
bool IsPlainSqlName(std::string_view name);

// Tables on a SQL server. The connection runs in strict mode (a value that does not fit its
// column is refused, never cut) and speaks utf8mb4; statements and values are code-page-1252
// texts converted on the way. Values always travel as bound parameters, never inside a
// statement's text. Every refused statement is added to the error list ("number: text") and
// answered false; nothing is shown to the user here.
//
// The password is kept only to reconnect; it is never written to the error list, the debug
// output or cConnect (which names the server and the database).
class XSqlDataSource : public XDataSource {
 public:
  explicit XSqlDataSource(os::Env* env = os::Env::Default());
  ~XSqlDataSource() override;

  // Connects; false (lConnected false, the server's text in last_error()) when refused.
  bool Open(const SqlConnection& connection);
  // Drops the connection and opens it again with the same settings.
  bool Reconnect();
  void Close();
  bool IsOpen() const;

  // Whether the table exists in the database (asked with a bound parameter).
  bool File(std::string_view table);
  // Drops the table.
  bool DelTable(std::string_view table);
  // Runs one statement with `values` bound by position ("?" in the statement).
  bool Execute(std::string_view statement, const QVariantList& values = {});
  // Runs a query with `values` bound by position; `value` gets the first column of its first
  // row (an invalid QVariant when it answers no row). False when the server refused it.
  bool QueryValue(std::string_view statement, const QVariantList& values, QVariant& value);

  // Transactions; the bool forms answer whether the server did it.
  void BeginTrans() override { (void)Begin(); }
  void CommitTrans() override { (void)Commit(); }
  void RollBackTrans() override { (void)Rollback(); }
  bool Begin();
  bool Commit();
  bool Rollback();

  const SqlError& last_error() const { return last_error_; }
  // The Qt connection's name; statements of this source are made on it.
  const QString& connection_name() const { return name_; }
  // Counts reconnections, so that prepared statements know to prepare again.
  int generation() const { return generation_; }

  // Records a failure of a query of this source: last_error() and the error list.
  bool Fail(const QSqlQuery& query);
  bool Fail(SqlError error);

 private:
  bool OpenNow();
  QString name_;
  SqlConnection settings_;
  SqlError last_error_;
  int generation_ = 0;
};

// One statement prepared once on a data source and run many times with values bound by
// position. It prepares again after the data source reconnects.
class XSqlStatement {
 public:
  XSqlStatement(XSqlDataSource& source, std::string statement);
  ~XSqlStatement();
  XSqlStatement(const XSqlStatement&) = delete;
  XSqlStatement& operator=(const XSqlStatement&) = delete;

  // False when the server refused it: the data source's last_error() and error list say why.
  bool Run(const QVariantList& values);

 private:
  XSqlDataSource& source_;
  QString text_;
  std::unique_ptr<QSqlQuery> query_;
  int generation_ = -1;
};

}  // namespace kit
