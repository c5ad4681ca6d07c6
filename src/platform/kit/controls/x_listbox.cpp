#include "platform/kit/controls/x_listbox.h"

#include <QListWidget>
#include <QSignalBlocker>

#include "platform/kit/app/error_handler.h"

namespace kit {

XListBox::XListBox(std::shared_ptr<const xbase::ClassInfo> info) : XControl(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> XListBox::Class() {
  static const auto info = xbase::ClassBuilder<XListBox>("XLISTBOX", XControl::Class()).Build();
  return info;
}

QWidget* XListBox::MakeWidget(QWidget* parent) {
  auto* list = new QListWidget(parent);
  std::weak_ptr<xbase::Object> weak_self = weak_from_this();
  QObject::connect(list, &QListWidget::itemSelectionChanged, list, [weak_self, list] {
    auto self = std::static_pointer_cast<XListBox>(weak_self.lock());
    if (!self || !self->multi_select_) return;
    for (int row = 0; row < list->count() && row < int(self->chosen_.size()); ++row) {
      self->chosen_[row] = list->item(row)->isSelected();
    }
    RunAtBoundary([&] { self->RaiseEvent("OnChange"); });
  });
  QObject::connect(list, &QListWidget::currentRowChanged, list, [weak_self](int row) {
    auto self = std::static_pointer_cast<XListBox>(weak_self.lock());
    if (!self) return;
    self->selected_ = row;
    RunAtBoundary([&] { self->RaiseEvent("OnChange"); });
  });
  return list;
}

void XListBox::Create(XControl& parent) {
  XControl::Create(parent);
  Show();
}

void XListBox::SetItems(const QStringList& items) {
  items_ = items;
  chosen_.assign(items_.size(), false);
  if (selected_ >= items_.size()) selected_ = -1;
  Show();
}

void XListBox::AddItem(const QString& item) {
  items_.append(item);
  chosen_.push_back(false);
  if (auto* list = qobject_cast<QListWidget*>(widget())) list->addItem(item);
}

void XListBox::Select(int index) {
  selected_ = index >= 0 && index < items_.size() ? index : -1;
  if (auto* list = qobject_cast<QListWidget*>(widget())) {
    const QSignalBlocker quiet(list);
    list->setCurrentRow(selected_);
  }
}

void XListBox::SetMultiSelect(bool multi_select) {
  multi_select_ = multi_select;
  chosen_.assign(items_.size(), false);
  selected_ = -1;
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
  if (index < 0 || index >= int(items_.size())) return;
  if (!multi_select_) {
    if (selected) Select(index);
    return;
  }
  chosen_[index] = selected;
  ShowSelection();
}

void XListBox::SetAllSelected(bool selected) {
  if (!multi_select_) return Select(-1);
  chosen_.assign(items_.size(), selected);
  ShowSelection();
}

void XListBox::ShowSelection() {
  auto* list = qobject_cast<QListWidget*>(widget());
  if (list == nullptr || !multi_select_) return;
  const QSignalBlocker quiet(list);
  for (int row = 0; row < list->count() && row < int(chosen_.size()); ++row) list->item(row)->setSelected(chosen_[row]);
}

int XListBox::FindPrefix(const QString& prefix, int start) const {
  const int count = int(items_.size());
  if (start < 0 || start >= count) start = -1;
  for (int step = 1; step <= count; ++step) {
    const int index = (start + step) % count;
    if (items_[index].startsWith(prefix, Qt::CaseInsensitive)) return index;
  }
  return -1;
}

int XListBox::SelectPrefix(const QString& prefix, int start) {
  const int found = FindPrefix(prefix, start);
  if (found >= 0) Select(found);
  return found;
}

void XListBox::Show() {
  auto* list = qobject_cast<QListWidget*>(widget());
  if (list == nullptr) return;
  const QSignalBlocker quiet(list);
  list->clear();
  list->addItems(items_);
  list->setSelectionMode(multi_select_ ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
  if (multi_select_) {
    ShowSelection();
  } else {
    list->setCurrentRow(selected_);
  }
}

}  // namespace kit
