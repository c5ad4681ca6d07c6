// XDbfDataSet: a condition of the filter standing as a scope of the current order, so that counts
// and places under it are the tag's.

#include "platform/kit/data/dbf_dataset.h"

namespace kit {

namespace {

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

bool XDbfDataSet::SetFilterScope(std::string_view whole, std::string_view rest, const xbase::Value& top,
                                 const xbase::Value& bottom) {
  Notice notice(*this, NavigateOp::kRefreshReload);
  xbase::Expression whole_filter, rest_filter;
  if ((!whole.empty() && !CompileCondition(whole, "Filter", whole_filter)) ||
      (!rest.empty() && !CompileCondition(rest, "Filter", rest_filter))) {
    notice.Withdraw();
    return false;
  }
  DropFilterScope(false);
  dbf::CdxTag* tag = CurrentTag();
  std::optional<std::string> own_top, own_bottom, narrow_top, narrow_bottom;
  bool fits = tag != nullptr && tag->key_type() == dbf::KeyType::kCharacter && !tag->definition().descending &&
              top.is_text() && bottom.is_text() && top.text().size() <= tag->key_length() &&
              bottom.text().size() <= tag->key_length();
  if (fits) {
    own_top = tag->scope_top();
    own_bottom = tag->scope_bottom();
    narrow_top = top.text();
    narrow_bottom = bottom.text();
    if (own_top || own_bottom) {
      // Only one prefix inside another is sure to be the intersection of the two.
      fits = own_top && own_bottom && *own_top == *own_bottom && top.text() == bottom.text();
      if (fits && StartsWith(*own_top, top.text())) {
        narrow_top = narrow_bottom = own_top;
      } else if (fits && !StartsWith(top.text(), *own_top)) {
        fits = false;
      }
    }
  }
  if (!fits) {
    FilterChanging();
    filter_ = std::move(whole_filter);
    GoTop();
    return true;
  }
  FilterChanging();
  filter_ = std::move(rest_filter);
  filter_scope_ = FilterScope{tag, own_top, own_bottom, std::move(whole_filter)};
  whole_filter_ = std::string(whole);
  tag->SetScope(narrow_top, narrow_bottom);
  GoTop();
  return true;
}

void XDbfDataSet::FilterChanging() { DropFilterScope(false); }

void XDbfDataSet::DropFilterScope(bool restore_filter) {
  if (!filter_scope_) return;
  FilterScope dropped = std::move(*filter_scope_);
  filter_scope_.reset();
  whole_filter_.reset();
  dropped.tag->SetScope(dropped.top, dropped.bottom);
  if (restore_filter) filter_ = std::move(dropped.whole);
}

}  // namespace kit
