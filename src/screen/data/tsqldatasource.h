#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/kit/data/sql/x_sql_data_source.h"
#include "screen/data/tdatasource.h"

// Tables on a SQL server (MariaDB/MySQL through Qt SQL), over the kit's SQL data source: the
// connection is made by ADO_DATASOURCE from AppData:oSQLDriver. Scripts call File(cTable),
// DelTable(cTable), Execute(cStatement, aValues), BeginTrans, CommitTrans and RollBackTrans, and
// read the error list aErrors ("number: text" per refused statement). Values always go as bound
// parameters: aValues' texts (code page 1252), numbers, dates, logicals (the bits 1 and 0) and
// nil (NULL).
class TSqlDataSource : public TDataSource {
 public:
  TSqlDataSource();
  static std::shared_ptr<const xbase::ClassInfo> Class();

  kit::XSqlDataSource& sql() { return static_cast<kit::XSqlDataSource&>(kit_source()); }

 private:
  xbase::Value FileMethod(std::span<const xbase::Value> args);
  xbase::Value DelTableMethod(std::span<const xbase::Value> args);
  xbase::Value ExecuteMethod(std::span<const xbase::Value> args);
};

// A language value as a bound parameter: text from code page 1252, a number (whole numbers as
// integers), a date at 00:00:00 (an empty date NULL), a logical as the bit 1 or 0, nil NULL.
QVariant SqlParameter(const xbase::Value& value);
