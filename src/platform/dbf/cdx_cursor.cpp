#include "platform/dbf/cdx_cursor.h"

#include <string>

namespace dbf {

namespace {

class TagCursor : public RecordCursor {
 public:
  TagCursor(CdxTag& tag, RecordSource& records) : tag_(tag), records_(records) {}

  void First() override { Arrive(tag_.GoTop()); }
  void Last() override { Arrive(tag_.GoBottom()); }
  void Next() override { Arrive(tag_.Skip(1)); }
  void Previous() override { Arrive(tag_.Skip(-1)); }

  void GoTo(uint32_t record_number) override {
    if (record_number == 0 || record_number > records_.RecordCount()) return Off();
    std::string record;
    if (Status status = records_.ReadRecord(record_number, record); !status.ok()) return Fail(status);
    KeySource* source = tag_.key_source();
    if (!source) return Fail(tag_.bind_status());
    std::string key;
    bool included = false;
    if (Status status = source->EvaluateRecord(record_number, record, key, included); !status.ok())
      return Fail(status);
    if (!included) return Off();
    bool found = false;
    Arrive(tag_.GoToEntry(key, record_number, found));
  }

  void Seek(std::string_view key) override {
    bool found = false;
    Arrive(tag_.Seek(key, true, false, found));
  }

  void Refresh() override {
    if (Valid()) Arrive(Status::Ok());
  }

  void BeginWalk() override {
    tag_.BeginWalk();
    // Read at the walk's first arrival.
    if (walks_++ == 0) known_count_ = 0;
  }
  void EndWalk() override {
    tag_.EndWalk();
    if (walks_ > 0) --walks_;
  }

  bool Valid() const override { return valid_; }
  uint32_t record_number() const override { return tag_.record_number(); }
  std::string_view record() const override { return record_; }
  Status status() const override { return status_; }

 private:
  void Off() {
    valid_ = false;
    status_ = Status::Ok();
    record_.clear();
  }
  void Fail(Status status) {
    valid_ = false;
    status_ = std::move(status);
    record_.clear();
  }
  // After a move of the tag: reads the record it stands on.
  void Arrive(Status moved) {
    if (!moved.ok()) return Fail(std::move(moved));
    if (tag_.eof() || tag_.bof()) return Off();
    // A walk reads the record count once: records are only ever added while others may write
    // (taking them away needs the table alone), so a record within the count read is still there.
    if (walks_ == 0 || tag_.record_number() > known_count_) known_count_ = records_.RecordCount();
    if (tag_.record_number() > known_count_)
      return Fail(Status::Error(ErrorKind::kDamaged, "", "tag " + tag_.name() + " holds record " +
                                                             std::to_string(tag_.record_number()) +
                                                             ", past the end of the table"));
    if (Status status = records_.ReadRecord(tag_.record_number(), record_); !status.ok()) return Fail(status);
    valid_ = true;
    status_ = Status::Ok();
  }

  CdxTag& tag_;
  RecordSource& records_;
  std::string record_;
  Status status_;
  bool valid_ = false;
  int walks_ = 0;
  uint32_t known_count_ = 0;
};

}  // namespace

std::unique_ptr<RecordCursor> NewTagCursor(CdxTag& tag, RecordSource& records) {
  return std::make_unique<TagCursor>(tag, records);
}

}  // namespace dbf
