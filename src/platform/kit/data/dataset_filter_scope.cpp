// XDbfDataSet: a condition of the filter standing as a scope of the current order, so that counts
// and places under it are the tag's.

#include "platform/kit/data/dbf_dataset.h"
#include "platform/xbase/error.h"

namespace kit {

namespace {

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// Both conditions are compiled before anything changes, so a bad one leaves the old filter and
// scope in place. When the current tag ascends and a top or bottom is given, the tag is narrowed
// and only `rest` stays as the filter, the tag's own scope being kept in filter_scope_; otherwise
// the whole condition becomes the filter.
bool XDbfDataSet::SetFilterScope(std::string_view whole, std::string_view rest, const xbase::Value& top,
                                 const xbase::Value& bottom) {
  Notice notice(*this, NavigateOp::kRefreshReload);
  xbase::Expression whole_filter, rest_filter;
  if ((!whole.empty() && !CompileCondition(whole, "Filter", whole_filter)) ||
      (!rest.empty() && !CompileCondition(rest, "Filter", rest_filter))) {
    // The notice is withdrawn, so the linked control is not told of a change that did not happen.
    notice.Withdraw();
    return false;
  }
  DropFilterScope(false);
  dbf::CdxTag* tag = CurrentTag();
  std::optional<std::string> own_top, own_bottom, narrow_top, narrow_bottom;
  bool fits = tag != nullptr && !tag->definition().descending && (!top.is_nil() || !bottom.is_nil());
  if (fits) {
    own_top = tag->scope_top();
    own_bottom = tag->scope_bottom();
    try {
      narrow_top = ScopeEnd(top, *tag);
      narrow_bottom = ScopeEnd(bottom, *tag);
    } catch (const xbase::Error&) {
      fits = false;  // a value of another type than the key
    }
  }
  if (fits && tag->key_type() == dbf::KeyType::kCharacter) {
    // For a character key, an end whose converted form differs in length from the text given is
    // not that text as a prefix, so the scope is not used.
    fits = (!narrow_top || narrow_top->size() == top.text().size()) &&
           (!narrow_bottom || narrow_bottom->size() == bottom.text().size());
  }
  if (fits && (own_top || own_bottom)) {
    // Only one prefix inside another is sure to be the intersection of the two.
    fits = tag->key_type() == dbf::KeyType::kCharacter && own_top && own_bottom && *own_top == *own_bottom &&
           narrow_top && narrow_top == narrow_bottom;
    // With the own scope "ABC" and wanted "AB", the narrower "ABC" is kept; with own "AB" and
    // wanted "ABC", "ABC" stays; own "AB" with wanted "XY" share no prefix and the scope is not
    // used.
    if (fits && StartsWith(*own_top, *narrow_top)) {
      narrow_top = narrow_bottom = own_top;
    } else if (fits && !StartsWith(*narrow_top, *own_top)) {
      fits = false;
    }
  }
  if (!fits) {
    FilterChanging();
    filter_ = std::move(whole_filter);
    FilterChanged();
    GoTop();
    return true;
  }
  FilterChanging();
  filter_ = std::move(rest_filter);
  FilterChanged();
  filter_scope_ = FilterScope{tag, own_top, own_bottom, std::move(whole_filter)};
  whole_filter_ = std::string(whole);
  tag->SetScope(narrow_top, narrow_bottom);
  GoTop();
  return true;
}

void XDbfDataSet::FilterChanging() { DropFilterScope(false); }

// Gives the tag back the scope it had before. With restore_filter the whole condition becomes the
// filter again; FilterChanging calls it without, as the filter is about to be replaced.
void XDbfDataSet::DropFilterScope(bool restore_filter) {
  if (!filter_scope_) return;
  FilterScope dropped = std::move(*filter_scope_);
  filter_scope_.reset();
  whole_filter_.reset();
  dropped.tag->SetScope(dropped.top, dropped.bottom);
  if (restore_filter) {
    filter_ = std::move(dropped.whole);
    FilterChanged();
  }
}

void XDbfDataSet::FilterChanged() {
  filter_reader_.reset();
  // The record reader is compiled again from the new filter text, or left empty when there is no
  // filter.
  if (!filter_.empty()) filter_reader_ = dbf::CompileRecordCondition(filter_.text(), table_->table().fields(), alias_);
}

}  // namespace kit
