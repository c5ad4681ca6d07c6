#include "platform/kit/x_listbox.h"

#include <QListWidget>
#include <QSignalBlocker>

#include "platform/kit/error_handler.h"

namespace kit {

XListBox::XListBox(std::shared_ptr<const xbase::ClassInfo> info) : XControl(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> XListBox::Class() {
  static const auto info = xbase::ClassBuilder<XListBox>("XLISTBOX", XControl::Class()).Build();
  return info;
}

QWidget* XListBox::MakeWidget(QWidget* parent) {
  auto* list = new QListWidget(parent);
  std::weak_ptr<xbase::Object> weak_self = weak_from_this();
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
  if (selected_ >= items_.size()) selected_ = -1;
  Show();
}

void XListBox::AddItem(const QString& item) {
  items_.append(item);
  if (auto* list = qobject_cast<QListWidget*>(widget())) list->addItem(item);
}

void XListBox::Select(int index) {
  selected_ = index >= 0 && index < items_.size() ? index : -1;
  if (auto* list = qobject_cast<QListWidget*>(widget())) {
    const QSignalBlocker quiet(list);
    list->setCurrentRow(selected_);
  }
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
  list->setCurrentRow(selected_);
}

}  // namespace kit
