#include "platform/kit/data/sql/x_sql_row_writer.h"

#include <utility>

namespace kit {

XSqlRowWriter::XSqlRowWriter(XSqlDataSource& source, std::string statement, Refused refused, size_t batch)
    : source_(source),
      statement_(source, std::move(statement)),
      on_refused_(std::move(refused)),
      batch_(batch) {}

XSqlRowWriter::~XSqlRowWriter() { Finish(); }

void XSqlRowWriter::Add(long row, QVariantList values) {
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
  if (!in_transaction_) {
    if (!source_.Begin()) {
      SendOneByOne({Pending{row, std::move(values)}});
      return;
    }
    in_transaction_ = true;
  }
  if (statement_.Run(values)) {
    pending_.push_back(Pending{row, std::move(values)});
  } else if (source_.last_error().LostTransaction()) {
    // The server undid the batch (or the connection went with it): every row of it again.
    std::vector<Pending> rows = std::move(pending_);
    pending_.clear();
    rows.push_back(Pending{row, std::move(values)});
    in_transaction_ = false;
    sent_in_batch_ = 0;
    SendOneByOne(std::move(rows));
    return;
  } else {
    Report(row, source_.last_error());
  }
  if (++sent_in_batch_ >= batch_) Commit();
}

void XSqlRowWriter::Commit() {
  if (!in_transaction_) return;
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
  Commit();
}

}  // namespace kit
