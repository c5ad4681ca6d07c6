/*
 * Keeps an XListBox's items, current row, multi-selection flags and shut flags in the object and
 * mirrors them into a QListWidget subclass, whose key presses go first to XListBox::KeyDown. Show
 * rebuilds the whole window from that state with signals blocked. The selecting calls likewise
 * change state and then the window quietly, so OnChange comes only from selections the user makes
 * in the window.
 */
#include "platform/kit/controls/x_listbox.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QSignalBlocker>

#include "platform/kit/app/error_handler.h"
#include "platform/kit/app/qt_text.h"

namespace kit {

namespace {

// The list's window: keys reach the control's KeyDown before the list's own handling.
class ListWidget final : public QListWidget {
 public:
  ListWidget(std::weak_ptr<xbase::Object> control, QWidget* parent) : QListWidget(parent), control_(std::move(control)) {}

 protected:
  // A key the control takes is accepted, and QListWidget's moving and type-ahead are skipped. When
  // the control is gone, the list handles every key itself.
  void keyPressEvent(QKeyEvent* event) override {
    bool taken = false;
    if (auto self = std::static_pointer_cast<XListBox>(control_.lock())) {
      const VirtualKeyPress press = VirtualKeyFromEvent(*event);
      RunAtBoundary([&] { taken = self->KeyDown(press); });
    }
    if (taken) {
      event->accept();
      return;
    }
    QListWidget::keyPressEvent(event);
  }

 private:
  std::weak_ptr<xbase::Object> control_;
};

}  // namespace

XListBox::XListBox(std::shared_ptr<const xbase::ClassInfo> info) : XControl(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> XListBox::Class() {
  static const auto info =
      xbase::ClassBuilder<XListBox>("XLISTBOX", XControl::Class())
          .Property("cText", xbase::MemberType::kText,
                    std::function<xbase::Value(const XListBox&)>(
                        [](const XListBox& self) { return TextValue(self.current_text()); }),
                    std::function<void(XListBox&, const xbase::Value&)>([](XListBox& self, const xbase::Value& value) {
                      // Non-text values are ignored. A text is searched from the top (start -1)
                      // and selects the first open item it prefixes; a text with no match changes
                      // nothing.
                      if (value.is_text()) self.SelectPrefix(FromCp1252(value.text()), -1);
                    }))
          .Property("lMultipleSel", xbase::MemberType::kLogical,
                    std::function<xbase::Value(const XListBox&)>(
                        [](const XListBox& self) { return xbase::Value::Logical(self.multi_select()); }),
                    std::function<void(XListBox&, const xbase::Value&)>([](XListBox& self, const xbase::Value& value) {
                      // Non-logical values are ignored.
                      if (value.is_logical()) self.SetMultiSelect(value.logical());
                    }))
          .Build();
  return info;
}

QWidget* XListBox::MakeWidget(QWidget* parent) {
  std::weak_ptr<xbase::Object> weak_self = weak_from_this();
  auto* list = new ListWidget(weak_self, parent);
  // Only multi-selection mode uses this signal. In single mode it returns at once, so there the
  // current-row signal alone raises OnChange.
  QObject::connect(list, &QListWidget::itemSelectionChanged, list, [weak_self, list] {
    auto self = std::static_pointer_cast<XListBox>(weak_self.lock());
    if (!self || !self->multi_select_) return;
    // The loop is bounded by both the rows and the flags, so a window and a flag vector that
    // differ in length never index past either.
    for (int row = 0; row < list->count() && row < int(self->chosen_.size()); ++row) {
      self->chosen_[row] = list->item(row)->isSelected();
    }
    RunAtBoundary([&] { self->RaiseEvent("OnChange"); });
  });
  // In both modes the new current row is stored in selected_; Qt passes -1 when no row is current.
  QObject::connect(list, &QListWidget::currentRowChanged, list, [weak_self](int row) {
    auto self = std::static_pointer_cast<XListBox>(weak_self.lock());
    if (!self) return;
    self->selected_ = row;
    RunAtBoundary([&] { self->RaiseEvent("OnChange"); });
  });
  QObject::connect(list, &QListWidget::itemDoubleClicked, list, [weak_self](QListWidgetItem*) {
    auto self = std::static_pointer_cast<XListBox>(weak_self.lock());
    if (self) RunAtBoundary([&] { self->DoubleClicked(); });
  });
  return list;
}

void XListBox::Create(XControl& parent) {
  XControl::Create(parent);
  // Fills the window with the items, shut flags and selection set before it existed, then raises
  // OnCreate.
  Show();
  RaiseEvent("OnCreate");
}

void XListBox::SetItems(const QStringList& items) {
  items_ = items;
  // Each new item starts neither chosen nor shut and has no tooltip.
  chosen_.assign(items_.size(), false);
  shut_.assign(items_.size(), false);
  shut_tips_.assign(items_.size(), QString());
  // A current position beyond the new list is dropped, for example 4 with 3 new items gives -1.
  if (selected_ >= items_.size()) selected_ = -1;
  Show();
}

void XListBox::AddItem(const QString& item) {
  items_.append(item);
  chosen_.push_back(false);
  shut_.push_back(false);
  shut_tips_.emplace_back();
  // The new row is appended to the window directly, so the window's selection survives and no
  // OnChange is raised.
  if (auto* list = qobject_cast<QListWidget*>(widget())) list->addItem(item);
}

QString XListBox::current_text() const {
  return selected_ >= 0 && selected_ < items_.size() ? items_[selected_] : QString();
}

// Out-of-range positions are ignored. Shutting an item clears its multi-selection flag and its
// current mark, while opening it again restores neither. The tooltip is kept only while the item
// is shut.
void XListBox::SetItemShut(int index, bool shut, const QString& tooltip) {
  if (index < 0 || index >= int(items_.size())) return;
  shut_[index] = shut;
  shut_tips_[index] = shut ? tooltip : QString();
  if (shut) {
    chosen_[index] = false;
    if (selected_ == index) selected_ = -1;
  }
  Show();
}

bool XListBox::IsItemShut(int index) const { return index >= 0 && index < int(shut_.size()) && shut_[index]; }

void XListBox::Select(int index) {
  // A shut item or a position outside the list gives -1; for example, Select(7) on 5 items clears
  // the selection.
  selected_ = index >= 0 && index < items_.size() && !IsItemShut(index) ? index : -1;
  if (auto* list = qobject_cast<QListWidget*>(widget())) {
    // The blocker keeps this programmatic change from raising OnChange.
    const QSignalBlocker quiet(list);
    list->setCurrentRow(selected_);
  }
}

void XListBox::SetMultiSelect(bool multi_select) {
  // Setting the same mode returns before the flags are cleared, so they survive.
  if (multi_select == multi_select_) return;
  multi_select_ = multi_select;
  chosen_.assign(items_.size(), false);
  if (auto* list = qobject_cast<QListWidget*>(widget())) {
    list->setSelectionMode(multi_select ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
  }
  Show();
}

bool XListBox::IsSelected(int index) const {
  if (index < 0 || index >= int(items_.size())) return false;
  return multi_select_ ? bool(chosen_[index]) : index == selected_;
}

void XListBox::SetSelected(int index, bool selected) {
  // Selecting a shut item is ignored, but deselecting it is allowed.
  if (index < 0 || index >= int(items_.size()) || (selected && IsItemShut(index))) return;
  if (!multi_select_) {
    // In single mode SetSelected(i, false) does nothing, and the current item stays.
    if (selected) Select(index);
    return;
  }
  chosen_[index] = selected;
  ShowSelection();
}

void XListBox::SetAllSelected(bool selected) {
  // In single mode the current item is cleared, whatever `selected` says.
  if (!multi_select_) return Select(-1);
  // Shut items never get a flag, so selecting all skips them.
  for (size_t index = 0; index < chosen_.size(); ++index) chosen_[index] = selected && !shut_[index];
  ShowSelection();
}

void XListBox::ShowSelection() {
  auto* list = qobject_cast<QListWidget*>(widget());
  // This does nothing in single mode or before the window exists.
  if (list == nullptr || !multi_select_) return;
  const QSignalBlocker quiet(list);
  for (int row = 0; row < list->count() && row < int(chosen_.size()); ++row) list->item(row)->setSelected(chosen_[row]);
}

int XListBox::FindPrefix(const QString& prefix, int start) const {
  // With an empty list the loop never runs, so the answer is -1 and the modulo never divides by
  // zero.
  const int count = int(items_.size());
  if (start < 0 || start >= count) start = -1;
  for (int step = 1; step <= count; ++step) {
    // The search wraps and checks `start` itself last. For example, with items Apple, Banana,
    // Avocado, the prefix "a" and start 0: step 1 gives 1 (Banana, no) and step 2 gives 2
    // (Avocado, found). With start -1, step 1 gives 0 (Apple).
    const int index = (start + step) % count;
    if (!shut_[index] && items_[index].startsWith(prefix, Qt::CaseInsensitive)) return index;
  }
  return -1;
}

int XListBox::SelectPrefix(const QString& prefix, int start) {
  const int found = FindPrefix(prefix, start);
  if (found >= 0) Select(found);
  return found;
}

bool XListBox::KeyDown(const VirtualKeyPress& key) {
  // Without a handler the key is not taken, and no event is raised.
  if (!IsEventAssigned("OnKeyDown")) return false;
  // For example, Ctrl+Shift gives 2|1 = 3.
  const int flags = (key.shift ? 1 : 0) | (key.ctrl ? 2 : 0) | (key.alt ? 4 : 0);
  const xbase::Value args[] = {xbase::Value::Integer(key.virtual_key), xbase::Value::Integer(flags)};
  const xbase::Value answer = RaiseEvent("OnKeyDown", args);
  // Only the numeric answer 0 takes the key; any other answer, numeric or not, leaves it to the
  // list.
  return answer.is_number() && answer.number() == 0;
}

void XListBox::DoubleClicked() { RaiseEvent("OnDblClick"); }

void XListBox::Show() {
  auto* list = qobject_cast<QListWidget*>(widget());
  if (list == nullptr) return;
  // Clearing and refilling would otherwise fire the selection and current-row signals and raise
  // OnChange.
  const QSignalBlocker quiet(list);
  list->clear();
  list->addItems(items_);
  for (int row = 0; row < list->count() && row < int(shut_.size()); ++row) {
    if (!shut_[row]) continue;
    QListWidgetItem* item = list->item(row);
    // Removing the enabled and selectable flags greys the row and keeps the user from selecting or
    // making it current.
    item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
    item->setToolTip(shut_tips_[row]);
  }
  list->setSelectionMode(multi_select_ ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
  // In multi-selection mode the current item is only the focus mark; the flags select.
  list->setCurrentRow(selected_);
  ShowSelection();
}

}  // namespace kit
