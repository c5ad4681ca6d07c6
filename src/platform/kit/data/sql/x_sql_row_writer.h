#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QVariantList>

#include "platform/kit/data/sql/x_sql_data_source.h"

namespace kit {

// Sends many rows through one prepared statement (an insert), quickly and without undoing
// anything but what the server refuses.
//
// Rows go inside a transaction that is committed every `batch` rows. A statement the server
// refuses undoes only itself: the row is reported and the batch goes on. A batch whose commit
// fails, or that the server undoes whole (deadlock, lock wait, lost connection), is sent again
// row by row in autocommit after reconnecting once when the connection is gone, each failure
// reported. A row counts as stored only once the server has committed it. A batch of 0 sends
// every row on its own in autocommit.
class XSqlRowWriter {
 public:
  // `row` is the caller's number of the row; `error` the server's.
  using Refused = std::function<void(long row, const SqlError& error)>;

  // With this batch the rows go inside the transaction the caller began and commits: the writer
  // neither begins nor commits. A statement that loses that transaction (the server undid it,
  // or the connection went) stops the writer: lost() answers true and later rows are not sent.
  // stored() then counts the rows sent, which the caller's commit stores.
  static constexpr size_t kCallersTransaction = SIZE_MAX;

  XSqlRowWriter(XSqlDataSource& source, std::string statement, Refused refused, size_t batch = 1000);
  ~XSqlRowWriter();
  XSqlRowWriter(const XSqlRowWriter&) = delete;
  XSqlRowWriter& operator=(const XSqlRowWriter&) = delete;

  // Sends `group` rows at a time in one statement: the statement followed by ", " + `row_marks`
  // for each further row ("(?, ?)" for an insert of two columns). A group the server refuses is
  // sent again row by row inside the batch, so that only the refused rows are reported.
  void GroupRows(std::string row_marks, size_t group);

  void Add(long row, QVariantList values);
  // Commits the last batch. Called by the destructor when the caller does not.
  void Finish();

  long stored() const { return stored_; }
  long refused() const { return refused_; }
  bool lost() const { return lost_; }

 private:
  struct Pending {
    long row;
    QVariantList values;
  };
  void Commit();
  void SendGroup();
  void LoseBatch(std::vector<Pending> rows);
  XSqlStatement& GroupStatement(size_t rows);
  void SendOneByOne(std::vector<Pending> rows);
  void Report(long row, const SqlError& error);

  XSqlDataSource& source_;
  std::string statement_text_;
  XSqlStatement statement_;
  std::string row_marks_;
  size_t group_size_ = 1;
  std::vector<Pending> group_;  // not sent yet
  std::map<size_t, std::unique_ptr<XSqlStatement>> grouped_;
  Refused on_refused_;
  size_t batch_;
  std::vector<Pending> pending_;  // sent in the open transaction, not yet committed
  size_t sent_in_batch_ = 0;
  bool in_transaction_ = false;
  bool finished_ = false;
  bool lost_ = false;
  long stored_ = 0;
  long refused_ = 0;
};

}  // namespace kit
