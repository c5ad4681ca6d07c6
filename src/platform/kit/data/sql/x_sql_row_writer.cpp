/*
 * Sends queued rows through one insert, a group at a time, in one multi-row statement for each
 * group size. When a group is refused, each of its rows is sent again alone, so only the refused
 * rows are reported. XSqlRowWriter begins its own transactions, keeps the rows sent but not yet
 * committed, and commits every batch_ rows. If the server undoes a batch or a commit fails, it
 * sends those rows again one by one in autocommit. XSqlTransactionWriter sends inside the caller's
 * transaction and stops for good once that transaction is lost. Finish sends a partial group, and
 * each destructor calls it.
 */
#include "platform/kit/data/sql/x_sql_row_writer.h"

#include <iterator>
#include <utility>

namespace kit {

XSqlRowSender::XSqlRowSender(XSqlDataSource& source, std::string statement, Refused refused)
    : source_(source), statement_(source, statement), statement_text_(std::move(statement)),
      on_refused_(std::move(refused)) {}

XSqlRowSender::~XSqlRowSender() = default;

void XSqlRowSender::GroupRows(std::string row_marks, size_t group) {
  row_marks_ = std::move(row_marks);
  // Without row marks there is nothing to repeat for further rows, so groups fall back to one row.
  group_size_ = row_marks_.empty() || group == 0 ? 1 : group;
}

void XSqlRowSender::Queue(long row, QVariantList values) {
  group_.push_back(Pending{row, std::move(values)});
  if (group_.size() >= group_size_) SendGroup();
}

std::vector<XSqlRowSender::Pending> XSqlRowSender::TakeGroup() {
  // The vector is cleared after the move so that group_ is surely empty for the next rows.
  std::vector<Pending> rows = std::move(group_);
  group_.clear();
  return rows;
}

// Statements are cached by row count, so a short last group gets its own. For the statement
// "INSERT INTO t VALUES (?, ?)" with marks "(?, ?)" and 3 rows, ", (?, ?)" is added twice.
XSqlStatement& XSqlRowSender::GroupStatement(size_t rows) {
  std::unique_ptr<XSqlStatement>& statement = grouped_[rows];
  if (!statement) {
    std::string text = statement_text_;
    for (size_t i = 1; i < rows; ++i) text += ", " + row_marks_;
    statement = std::make_unique<XSqlStatement>(source_, std::move(text));
  }
  return *statement;
}

bool XSqlRowSender::SendInTransaction(std::vector<Pending>& rows, std::vector<Pending>& sent) {
  const size_t count = rows.size();
  if (count > 1) {
    QVariantList all;
    for (const Pending& pending : rows) all.append(pending.values);
    if (GroupStatement(count).Run(all)) {
      for (Pending& pending : rows) sent.push_back(std::move(pending));
      rows.clear();
      return true;
    }
    // The whole group was undone, so no row is reported here; the caller decides what happens to
    // all of them.
    if (source_.last_error().LostTransaction()) return false;
    // Otherwise the server refused one of them: each goes again on its own, to find which.
  }
  for (size_t i = 0; i < count; ++i) {
    if (statement_.Run(rows[i].values)) {
      sent.push_back(std::move(rows[i]));
    } else if (source_.last_error().LostTransaction()) {
      // Rows already taken are moved into sent, so rows keeps the failing row and those after it.
      rows.erase(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(i));
      return false;
    } else {
      Report(rows[i].row, source_.last_error());
    }
  }
  rows.clear();
  return true;
}

void XSqlRowSender::Report(long row, const SqlError& error) {
  ++refused_;
  if (on_refused_) on_refused_(row, error);
}

XSqlRowWriter::XSqlRowWriter(XSqlDataSource& source, std::string statement, Refused refused, size_t batch)
    : XSqlRowSender(source, std::move(statement), std::move(refused)), batch_(batch == 0 ? 1 : batch) {}

XSqlRowWriter::~XSqlRowWriter() { Finish(); }

void XSqlRowWriter::Add(long row, QVariantList values) { Queue(row, std::move(values)); }

void XSqlRowWriter::SendGroup() {
  std::vector<Pending> rows = TakeGroup();
  if (rows.empty()) return;
  if (!in_transaction_) {
    // Without a transaction, the rows go one by one in autocommit.
    if (!source_.Begin()) {
      SendOneByOne(std::move(rows));
      return;
    }
    in_transaction_ = true;
  }
  const size_t count = rows.size();
  if (!SendInTransaction(rows, pending_)) {
    // The server undid the batch (or the connection went with it): every row of it again.
    std::vector<Pending> all = std::move(pending_);
    pending_.clear();
    in_transaction_ = false;
    sent_in_batch_ = 0;
    for (Pending& pending : rows) all.push_back(std::move(pending));
    SendOneByOne(std::move(all));
    return;
  }
  sent_in_batch_ += count;
  // count includes refused rows. For example, with batch 1000 and groups of 50, the commit comes
  // after the 20th group.
  if (sent_in_batch_ >= batch_) Commit();
}

void XSqlRowWriter::Commit() {
  if (!in_transaction_) return;
  // The flags are cleared before the commit, so the failure path below never commits twice.
  // stored_ grows only when the commit succeeds.
  in_transaction_ = false;
  sent_in_batch_ = 0;
  if (source_.Commit()) {
    stored_ += static_cast<long>(pending_.size());
    pending_.clear();
    return;
  }
  std::vector<Pending> rows = std::move(pending_);
  pending_.clear();
  SendOneByOne(std::move(rows));
}

void XSqlRowWriter::SendOneByOne(std::vector<Pending> rows) {
  // Whatever is left of the transaction goes; with the connection lost, a new one comes first.
  bool may_reconnect = true;
  // If the connection is already lost, it is reconnected at once and no further reconnect is
  // tried. Otherwise the open transaction is rolled back, and one reconnect is allowed during the
  // loop.
  if (source_.last_error().LostConnection() || !source_.IsOpen()) {
    may_reconnect = false;
    (void)source_.Reconnect();
  } else {
    (void)source_.Rollback();
  }
  for (Pending& pending : rows) {
    if (statement_.Run(pending.values)) {
      ++stored_;
      continue;
    }
    if (source_.last_error().LostConnection() && may_reconnect) {
      may_reconnect = false;
      if (source_.Reconnect() && statement_.Run(pending.values)) {
        ++stored_;
        continue;
      }
    }
    Report(pending.row, source_.last_error());
  }
}

void XSqlRowWriter::Finish() {
  // finished_ stops a second call from the destructor. SendGroup sends the partial group first,
  // then Commit ends the transaction.
  if (finished_) return;
  finished_ = true;
  SendGroup();
  Commit();
}

XSqlTransactionWriter::XSqlTransactionWriter(XSqlDataSource& source, std::string statement, Refused refused)
    : XSqlRowSender(source, std::move(statement), std::move(refused)) {}

XSqlTransactionWriter::~XSqlTransactionWriter() { Finish(); }

void XSqlTransactionWriter::Add(long row, QVariantList values) {
  // Once the transaction is lost, rows are dropped and are not counted as refused.
  if (!lost_) Queue(row, std::move(values));
}

void XSqlTransactionWriter::SendGroup() {
  std::vector<Pending> rows = TakeGroup();
  if (rows.empty() || lost_) return;
  std::vector<Pending> sent;
  // The caller's transaction gone, every row of it goes with it: the caller undoes or repeats it.
  if (!SendInTransaction(rows, sent)) lost_ = true;
  // Never sent again: not kept.
  stored_ += static_cast<long>(sent.size());
}

// A second call finds the group empty and does nothing.
void XSqlTransactionWriter::Finish() { SendGroup(); }

}  // namespace kit
