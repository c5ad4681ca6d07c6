#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/app/x_component.h"
#include "platform/xbase/value.h"

namespace kit {

// A data source over a folder of comma-separated text files (see CsvTable), each read as a table
// named after its file. The folder is given at construction as a native path; `cConnect`, the
// connection text, is kept for whoever reads it and interpreted by nothing. Create raises
// OnCreate (oSender), where the creator sets the connection text.
//
// xbase members: cConnect (text), cFolder (read-only text), lConnected (logical); method Create.
class XTextDataSource : public XComponent {
 public:
  explicit XTextDataSource(std::string folder, std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  void Create();
  const std::string& folder() const { return folder_; }
  // The native path of the table `file` of the folder, found without regard to case; nullopt when
  // the folder holds no such file, or the name is not a plain file name (empty, with a path
  // separator, "." or "..", or a control character).
  std::optional<std::string> TablePath(std::string_view file) const;
  // Whether `file` may name a table: a plain file name as above.
  static bool IsPlainFileName(std::string_view file);

 private:
  std::string folder_;
};

// What a query selects, as data: never as statement text. Conditions are joined by "and"; each
// compares one column with one parameter, as text without regard to case: equal, or beginning
// with the parameter.
struct TextCondition {
  enum class Match { kEqual, kPrefix };
  std::string column;
  Match match = Match::kEqual;
};

struct TextSelect {
  std::string file;                    // a plain file name of the folder ("catPais.txt")
  std::vector<std::string> columns;    // plain column names, answered in this order
  std::vector<TextCondition> where;    // the i-th condition takes the i-th parameter
};

// A select as a statement for the debug output, "?" standing for each parameter.
std::string SelectStatement(const TextSelect& select);

// A query over a text data source: the select and its parameters are set, Open reads the file
// and keeps the rows that meet the conditions, and the rows are walked from the first. Values
// are read by column name (any case) as trimmed text.
//
// A file that is missing, lacks a column, or whose select is malformed makes Open raise
// xbase::Error. A damaged file (see CsvTable) opens with the rows before the damage; moving past
// the last of them raises the damage. Nothing is kept between opens: each Open reads the file.
//
// xbase members: oDataSource, cProcess, nLockType, lOpen (read-only).
class XTextQuery : public XComponent {
 public:
  explicit XTextQuery(std::shared_ptr<XTextDataSource> source,
                      std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  void Create() {}
  const std::shared_ptr<XTextDataSource>& data_source() const { return source_; }

  // Closes the query and sets what the next Open selects.
  void SetSelect(TextSelect select);
  // The parameters, in the order of the conditions; missing ones compare as "". A number is
  // compared by its digits, a logical as "1" or "0"; a text as it stands.
  void SetParams(std::vector<xbase::Value> params);
  const TextSelect& select() const { return select_; }

  std::string Statement() const { return SelectStatement(select_); }

  void Open();
  void Close();
  bool lOpen() const { return open_; }

  // Rows. GoTop stands on the first; Skip moves one on. On a damaged file, moving past the last
  // good row raises the damage, and so does GoTop when there is none.
  void GoTop();
  void Skip();
  bool Eof() const { return !open_ || row_ >= rows_.size(); }
  size_t RecCount() const { return rows_.size(); }
  // The current row's value of a selected column, as trimmed text; raises for a column that is
  // not selected or when there is no current row.
  const std::string& FieldGet(std::string_view column) const;

 private:
  std::shared_ptr<XTextDataSource> source_;
  TextSelect select_;
  std::vector<std::string> params_;
  std::vector<std::vector<std::string>> rows_;
  size_t row_ = 0;
  bool open_ = false;
  std::string damage_;  // what Skip raises past the last row; "" for a sound file
};

// Whether `name` may name a column: letters, digits and "_" only, not empty.
bool IsPlainColumnName(std::string_view name);

}  // namespace kit
