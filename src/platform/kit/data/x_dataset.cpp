/*
 * Holds the engine-independent part of a dataset: field objects, edits and deletes wrapped in
 * their Before and After events, calculated fields, filters, and the telling of moves and changes
 * to the grid link and followers. Each public operation creates a Notice. Notices nest through
 * notice_depth_, and only the outermost one, when destroyed without being withdrawn, calls Tell.
 * Tell runs AfterChange, the after-scroll event and then the links, catching handler errors
 * through RunAtBoundary. LinkSlot and DataSetLink point at each other, so either side may die
 * first.
 */
#include "platform/kit/data/x_dataset.h"

#include <algorithm>
#include <utility>

#include "platform/kit/app/error_handler.h"
#include "platform/xbase/error.h"
#include "platform/xbase/names.h"

namespace kit {

// Looks the value up by name on each call, so the field follows the current record and the edit
// buffer.
xbase::Value XField::Value() const { return dataset_->FieldGet(info_.name); }

void XField::SetValue(const xbase::Value& value) { dataset_->FieldPut(info_.name, value); }

XDataSet::~XDataSet() {
  // Followers (bound controls) may outlive the dataset: they let go of it here.
  const std::vector<DataSetLink*> followers = std::move(followers_);
  followers_.clear();
  for (DataSetLink* follower : followers) follower->DataSetGone();
}

DataSetLink::~DataSetLink() {
  // Clears each slot that still points at this link, so XDataSet::link() answers null after the
  // grid link dies.
  for (LinkSlot* slot : slots_) slot->link_ = nullptr;
}

void LinkSlot::reset(DataSetLink* link) {
  // Unregisters from the former link before registering with the new one, so each link's slots_
  // holds exactly the slots that point at it.
  if (link_ != nullptr) link_->slots_.erase(std::remove(link_->slots_.begin(), link_->slots_.end(), this), link_->slots_.end());
  link_ = link;
  if (link_ != nullptr) link_->slots_.push_back(this);
}

XDataSet::Notice::Notice(XDataSet& dataset, NavigateOp op) : dataset_(dataset), op_(op) {
  // The grid ends an open edit on the record it stands on before the move takes it away; the
  // save is an operation of its own, told on its own.
  if (dataset_.notice_depth_ == 0 && IsMove(op_) && dataset_.upd_linked_ && !dataset_.quiet() &&
      dataset_.link_.get() != nullptr) {
    (void)RunAtBoundary([&] { dataset_.link_.get()->BeforeMove(); });
  }
  // The post-increment tests the depth before this notice counts itself, so only the outermost
  // operation raises the before events. BeforeMove runs before OnBeforeScroll.
  if (dataset_.notice_depth_++ == 0 && IsMove(op_) && dataset_.OnBeforeScroll && !dataset_.quiet()) {
    (void)RunAtBoundary([&] { dataset_.OnBeforeScroll(dataset_); });
  }
}

XDataSet::Notice::~Notice() {
  // The decrement also runs when the operation threw, because destructors run during unwinding.
  // Only the outermost, unwithdrawn notice tells, with whatever parameters SetParams left.
  if (--dataset_.notice_depth_ == 0 && !withdrawn_) dataset_.Tell(op_, param1_, param2_);
}

void XDataSet::NotifyNow(NavigateOp op) {
  // Inside an operation, the outermost Notice tells later, so nothing is sent twice.
  if (notice_depth_ == 0) Tell(op);
}

int64_t XDataSet::nSkip(int64_t count) {
  Notice notice(*this, NavigateOp::kSkip);
  const int64_t moved = Skip(count);
  // A forward skip that ended at Eof steps back onto the last record, and the answer stays Skip's
  // count. With 3 records, standing on the second, nSkip(5) moves 1, lands at the end, steps back
  // to record 3 and answers 1.
  if (count > 0 && Eof()) (void)Skip(-1);
  notice.SetParams(xbase::Value::Integer(count), xbase::Value::Integer(moved));
  return moved;
}

void XDataSet::Tell(NavigateOp op, const xbase::Value& param1, const xbase::Value& param2) {
  // A quiet scope stops everything, events included. lUpdLinked only stops the links below.
  if (quiet()) return;
  // Told from a destructor at the end of an operation: an error raised by a handler or a related
  // dataset goes to the kit's error handler, never out of here.
  (void)RunAtBoundary([&] {
    // Whatever a handler does in here is an operation of its own, told on its own.
    AfterChange(op);
    if (IsMove(op) && OnAfterScroll) OnAfterScroll(*this);
  });
  if (!upd_linked_) return;
  (void)RunAtBoundary([&] {
    if (link_.get() != nullptr) link_.get()->DSNavigate(int(op), param1, param2);
    // A follower may remove itself (or another) while it is told.
    const std::vector<DataSetLink*> followers = followers_;
    for (DataSetLink* follower : followers) {
      if (std::find(followers_.begin(), followers_.end(), follower) != followers_.end()) {
        follower->DSNavigate(int(op), param1, param2);
      }
    }
  });
}

void XDataSet::AddLink(DataSetLink* follower) {
  // Null and duplicates are ignored, so each follower is told once per operation.
  if (follower == nullptr || std::find(followers_.begin(), followers_.end(), follower) != followers_.end()) return;
  followers_.push_back(follower);
}

void XDataSet::RemoveLink(DataSetLink* follower) {
  followers_.erase(std::remove(followers_.begin(), followers_.end(), follower), followers_.end());
}

void XDataSet::ShowBufferToFollowers() {
  if (quiet() || !upd_linked_) return;
  (void)RunAtBoundary([&] {
    const std::vector<DataSetLink*> followers = followers_;
    for (DataSetLink* follower : followers) {
      if (std::find(followers_.begin(), followers_.end(), follower) != followers_.end()) {
        // Only followers hear of the buffer. The grid link is not told here.
        follower->DSNavigate(int(NavigateOp::kRefreshCurrent), {}, {});
      }
    }
  });
}

std::string XDataSet::Filter(const std::string* text, bool go_top) {
  // Answers the former text even when the new filter is refused.
  std::string before = FilterText();
  if (text != nullptr) (void)SetFilter(*text, go_top);
  return before;
}

void XDataSet::SetFields(std::vector<FieldInfo> fields) {
  fields_.clear();
  fields_.reserve(fields.size());
  // Each XField points at this dataset, and rebuilding the vector leaves no earlier XField pointer
  // valid.
  for (FieldInfo& info : fields) fields_.emplace_back(*this, std::move(info));
}

int XDataSet::FieldPos(std::string_view name) const {
  const xbase::NameEqual same;
  for (size_t i = 0; i < fields_.size(); ++i) {
    // The answer is the index plus one, so 0 can mean absent.
    if (same(fields_[i].name(), name)) return int(i) + 1;
  }
  return 0;
}

std::vector<std::string> XDataSet::FieldNames() const {
  std::vector<std::string> names;
  for (const XField& field : fields_) names.push_back(field.name());
  return names;
}

std::vector<FieldInfo> XDataSet::Struct() const {
  std::vector<FieldInfo> infos;
  for (const XField& field : fields_) infos.push_back(field.info());
  return infos;
}

char XDataSet::FieldType(std::string_view name) const {
  const int position = FieldPos(name);
  return position == 0 ? char(0) : fields_[size_t(position) - 1].info().type;
}

XField* XDataSet::FieldByName(std::string_view name) {
  const int position = FieldPos(name);
  return position == 0 ? nullptr : &fields_[size_t(position) - 1];
}

bool XDataSet::AddCalcField(std::string_view name, CalcGetter getter) {
  if (name.empty() || !getter) return Fail("A calculated field needs a name and a getter");
  // A table field's name is refused, so one name never stands for both kinds of field.
  if (FieldExist(name)) return Fail("Calculated field " + std::string(name) + " has a table field's name");
  const int index = CalcFieldIndex(name);
  if (index >= 0) {
    calc_fields_[size_t(index)].getter = std::move(getter);
  } else {
    // Stored in upper case. Lookups match it through NameEqual.
    calc_fields_.push_back({xbase::UpperName(name), std::move(getter)});
  }
  return true;
}

int XDataSet::CalcFieldIndex(std::string_view name) const {
  const xbase::NameEqual same;
  for (size_t i = 0; i < calc_fields_.size(); ++i) {
    if (same(calc_fields_[i].name, name)) return int(i);
  }
  return -1;
}

bool XDataSet::Edit(bool lock) {
  // A veto sets last_error and leaves the dataset untouched.
  if (OnBeforeEdit && !OnBeforeEdit(*this)) return Fail("Edit vetoed in " + alias_);
  if (!DoEdit(lock)) return false;
  if (OnAfterEdit) OnAfterEdit(*this);
  return true;
}

bool XDataSet::AddNew() {
  if (OnBeforeInsert && !OnBeforeInsert(*this)) return Fail("AddNew vetoed in " + alias_);
  if (!DoAddNew()) return false;
  // Bound controls show the new blank buffer before OnAfterInsert runs.
  ShowBufferToFollowers();
  if (OnAfterInsert) OnAfterInsert(*this);
  return true;
}

bool XDataSet::Update() {
  if (!editing()) return Fail("Update without an edit of " + alias_);
  if (OnBeforePost && !OnBeforePost(*this)) return Fail("Update vetoed in " + alias_);
  // The kind is read before DoUpdate ends the edit. The notice is withdrawn only when the table
  // did not change, so a write that then failed is still told.
  Notice notice(*this, editing_kind() == EditKind::kNew ? NavigateOp::kAppended : NavigateOp::kSaved);
  bool changed = false;
  const bool written = DoUpdate(changed);
  if (!changed) notice.Withdraw();
  if (written && OnAfterPost) OnAfterPost(*this);
  return written;
}

bool XDataSet::Cancel() {
  if (!editing()) {
    // Without an edit there is nothing to veto: DoCancel runs without events, and the answer is
    // true.
    DoCancel();
    return true;
  }
  if (OnBeforeCancel && !OnBeforeCancel(*this)) return Fail("Cancel vetoed in " + alias_);
  DoCancel();
  ShowBufferToFollowers();
  if (OnAfterCancel) OnAfterCancel(*this);
  return true;
}

bool XDataSet::Delete() {
  if (OnBeforeDelete && !OnBeforeDelete(*this)) return Fail("Delete vetoed in " + alias_);
  // Created after the veto, so a vetoed delete tells nobody. A failing DoDelete withdraws it.
  Notice notice(*this, NavigateOp::kDeleted);
  if (!DoDelete()) {
    notice.Withdraw();
    return false;
  }
  if (OnAfterDelete) OnAfterDelete(*this);
  return true;
}

std::vector<std::vector<xbase::Value>> XDataSet::SaveToArray(const std::vector<std::string>& names) {
  // A withdrawn outer notice keeps the walk from reaching links, relations and events.
  Notice quiet(*this, NavigateOp::kRefreshCurrent);
  quiet.Withdraw();
  const std::vector<std::string> columns = names.empty() ? FieldNames() : names;
  // GoTo past the last record stands at the end again.
  const uint32_t record_number = RecNo();
  std::vector<std::vector<xbase::Value>> rows;
  try {
    for (GoTop(); !Eof(); Skip()) {
      std::vector<xbase::Value> row;
      row.reserve(columns.size());
      for (const std::string& name : columns) row.push_back(FieldGet(name));
      rows.push_back(std::move(row));
    }
  } catch (...) {
    // The record is restored on both paths. An exception from FieldGet is rethrown once the
    // position is back.
    GoTo(record_number);
    throw;
  }
  GoTo(record_number);
  return rows;
}

bool XDataSet::Fail(std::string text) {
  last_error_ = std::move(text);
  // A plain failure is not a given-up lock wait, so each new text clears the flag.
  last_given_up_ = false;
  return false;
}

bool XDataSet::SetFilter(std::string_view text, bool go_top) {
  Notice notice(*this, NavigateOp::kRefreshReload);
  xbase::Expression filter;
  // Empty text compiles nothing and installs an empty expression, which clears the filter.
  if (!text.empty() && !CompileCondition(text, "Filter", filter)) {
    // A refused filter changed nothing: nobody hears of it.
    notice.Withdraw();
    return false;
  }
  FilterChanging();
  filter_ = std::move(filter);
  FilterChanged();
  // The return to the top runs inside this notice, so it is told once, as a reload.
  if (go_top) GoTop();
  return true;
}

std::string XDataSet::FilterText() const {
  // whole_filter_, when set, takes priority over filter_'s own text.
  if (whole_filter_) return *whole_filter_;
  return filter_.empty() ? "" : filter_.text();
}

bool XDataSet::EvaluateCondition(const xbase::Expression& condition) {
  try {
    xbase::Value result;
    condition.Evaluate({}, result);
    // A result that is not logical counts as false, not as an error.
    return result.is_logical() && result.logical();
  } catch (const xbase::Error& error) {
    // Only xbase::Error is caught. Its description replaces last_error, and the record counts as
    // not matching.
    last_error_ = error.object().description;
  }
  return false;
}

bool XDataSet::CompileLocate(std::string_view condition, Notice& notice) {
  xbase::Expression compiled;
  if (!CompileCondition(condition, "Locate condition", compiled)) {
    // Withdrawing keeps a failed Locate from telling anyone, and the former locate_ stays in place
    // for Continue.
    notice.Withdraw();
    return false;
  }
  locate_ = std::move(compiled);
  return true;
}

}  // namespace kit
