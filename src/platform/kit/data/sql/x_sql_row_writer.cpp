#include "platform/kit/data/sql/x_sql_row_writer.h"

#include <iterator>
#include <utility>

namespace kit {

XSqlRowWriter::XSqlRowWriter(XSqlDataSource& source, std::string statement, Refused refused, size_t batch)
    : source_(source),
      statement_text_(statement),
      statement_(source, std::move(statement)),
      on_refused_(std::move(refused)),
      batch_(batch) {}

XSqlRowWriter::~XSqlRowWriter() { Finish(); }

void XSqlRowWriter::GroupRows(std::string row_marks, size_t group) {
  row_marks_ = std::move(row_marks);
  group_size_ = row_marks_.empty() || group == 0 ? 1 : group;
}

void XSqlRowWriter::Add(long row, QVariantList values) {
  if (lost_) return;
  if (batch_ == 0) {
    if (statement_.Run(values)) {
      ++stored_;
    } else if (source_.last_error().LostConnection()) {
      SendOneByOne({Pending{row, std::move(values)}});
    } else {
      Report(row, source_.last_error());
    }
    return;
  }
  group_.push_back(Pending{row, std::move(values)});
  if (group_.size() >= group_size_) SendGroup();
}

XSqlStatement& XSqlRowWriter::GroupStatement(size_t rows) {
  std::unique_ptr<XSqlStatement>& statement = grouped_[rows];
  if (!statement) {
    std::string text = statement_text_;
    for (size_t i = 1; i < rows; ++i) text += ", " + row_marks_;
    statement = std::make_unique<XSqlStatement>(source_, std::move(text));
  }
  return *statement;
}

void XSqlRowWriter::SendGroup() {
  if (group_.empty()) return;
  std::vector<Pending> rows = std::move(group_);
  group_.clear();
  if (batch_ == kCallersTransaction) {
    in_transaction_ = true;
  } else if (!in_transaction_) {
    if (!source_.Begin()) {
      SendOneByOne(std::move(rows));
      return;
    }
    in_transaction_ = true;
  }
  const size_t count = rows.size();
  bool sent = false;
  if (count > 1) {
    QVariantList all;
    for (const Pending& pending : rows) all.append(pending.values);
    if (GroupStatement(count).Run(all)) {
      for (Pending& pending : rows) pending_.push_back(std::move(pending));
      sent = true;
    } else if (source_.last_error().LostTransaction()) {
      LoseBatch(std::move(rows));
      return;
    }
    // Otherwise the server refused one of them: each goes again on its own, to find which.
  }
  for (size_t i = 0; !sent && i < count; ++i) {
    if (statement_.Run(rows[i].values)) {
      pending_.push_back(std::move(rows[i]));
    } else if (source_.last_error().LostTransaction()) {
      // The server undid the batch (or the connection went with it): every row of it again.
      LoseBatch(std::vector<Pending>(std::make_move_iterator(rows.begin() + static_cast<std::ptrdiff_t>(i)),
                                     std::make_move_iterator(rows.end())));
      return;
    } else {
      Report(rows[i].row, source_.last_error());
    }
  }
  if (batch_ == kCallersTransaction) {
    // Never sent again: not kept.
    stored_ += static_cast<long>(pending_.size());
    pending_.clear();
    return;
  }
  sent_in_batch_ += count;
  if (sent_in_batch_ >= batch_) Commit();
}

void XSqlRowWriter::LoseBatch(std::vector<Pending> rows) {
  std::vector<Pending> all = std::move(pending_);
  pending_.clear();
  in_transaction_ = false;
  sent_in_batch_ = 0;
  if (batch_ == kCallersTransaction) {
    // The caller's transaction is gone with every row of it: the caller undoes or repeats it.
    lost_ = true;
    return;
  }
  for (Pending& pending : rows) all.push_back(std::move(pending));
  SendOneByOne(std::move(all));
}

void XSqlRowWriter::Commit() {
  if (!in_transaction_ || batch_ == kCallersTransaction) return;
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

void XSqlRowWriter::Report(long row, const SqlError& error) {
  ++refused_;
  if (on_refused_) on_refused_(row, error);
}

void XSqlRowWriter::Finish() {
  if (finished_) return;
  finished_ = true;
  SendGroup();
  Commit();
}

}  // namespace kit
