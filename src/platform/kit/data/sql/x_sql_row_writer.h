#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QVariantList>

#include "platform/kit/data/sql/x_sql_data_source.h"

namespace kit {

// Sends many rows through one prepared statement (an insert), quickly and without undoing
// anything but what the server refuses: a statement the server refuses undoes only itself, and
// the row is reported. Rows may go `group` at a time in one statement (GroupRows); a group the
// server refuses is sent again row by row, so that only the refused rows are reported.
//
// Two writers share this: XSqlRowWriter, which begins and commits transactions of its own, and
// XSqlTransactionWriter, which sends the rows inside the transaction its caller began and
// commits.
class XSqlRowSender {
 public:
  // `row` is the caller's number of the row; `error` the server's.
  using Refused = std::function<void(long row, const SqlError& error)>;

  virtual ~XSqlRowSender();
  XSqlRowSender(const XSqlRowSender&) = delete;
  XSqlRowSender& operator=(const XSqlRowSender&) = delete;

  // Sends `group` rows at a time in one statement: the statement followed by ", " + `row_marks`
  // for each further row ("(?, ?)" for an insert of two columns).
  void GroupRows(std::string row_marks, size_t group);

  long stored() const { return stored_; }
  long refused() const { return refused_; }

 protected:
  struct Pending {
    long row;
    QVariantList values;
  };
  XSqlRowSender(XSqlDataSource& source, std::string statement, Refused refused);

  // Takes a row; a full group goes to SendGroup.
  void Queue(long row, QVariantList values);
  // The rows queued and not yet sent, handed over (empty when none).
  std::vector<Pending> TakeGroup();
  // Sends `rows` in the open transaction: those the server took go to `sent`, refused ones are
  // reported. False when the server lost the transaction (undid it, or the connection went):
  // `rows` then holds the rows from the one that found it lost onwards.
  bool SendInTransaction(std::vector<Pending>& rows, std::vector<Pending>& sent);
  virtual void SendGroup() = 0;
  void Report(long row, const SqlError& error);

  XSqlDataSource& source_;
  XSqlStatement statement_;
  long stored_ = 0;

 private:
  XSqlStatement& GroupStatement(size_t rows);

  std::string statement_text_;
  std::string row_marks_;
  size_t group_size_ = 1;
  std::vector<Pending> group_;  // not sent yet
  std::map<size_t, std::unique_ptr<XSqlStatement>> grouped_;
  Refused on_refused_;
  long refused_ = 0;
};

// Rows in transactions of the writer's own, committed every `batch` rows. A batch whose commit
// fails, or that the server undoes whole (deadlock, lock wait, lost connection), is sent again
// row by row in autocommit after reconnecting once when the connection is gone, each failure
// reported. A row counts as stored only once the server has committed it.
class XSqlRowWriter : public XSqlRowSender {
 public:
  XSqlRowWriter(XSqlDataSource& source, std::string statement, Refused refused, size_t batch = 1000);
  ~XSqlRowWriter() override;

  void Add(long row, QVariantList values);
  // Commits the last batch. Called by the destructor when the caller does not.
  void Finish();

 private:
  void SendGroup() override;
  void Commit();
  void SendOneByOne(std::vector<Pending> rows);

  size_t batch_;
  std::vector<Pending> pending_;  // sent in the open transaction, not yet committed
  size_t sent_in_batch_ = 0;
  bool in_transaction_ = false;
  bool finished_ = false;
};

// Rows inside the transaction the caller began and commits: the writer neither begins nor
// commits. A statement that loses that transaction (the server undid it, or the connection went)
// stops the writer: lost() answers true and later rows are not sent. stored() counts the rows
// sent, which the caller's commit stores.
class XSqlTransactionWriter : public XSqlRowSender {
 public:
  XSqlTransactionWriter(XSqlDataSource& source, std::string statement, Refused refused);
  ~XSqlTransactionWriter() override;

  void Add(long row, QVariantList values);
  // Sends the rows still grouped. Called by the destructor when the caller does not.
  void Finish();
  bool lost() const { return lost_; }

 private:
  void SendGroup() override;

  bool lost_ = false;
};

}  // namespace kit
