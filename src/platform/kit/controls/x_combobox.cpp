/*
 * Keeps a combo box's items, selection and edit text in the object and copies them to a QComboBox
 * under blocked signals, so the window's signals report only the user's actions. The activated
 * handler records the user's choice, raises OnChange, calls UserSelected and writes the item's
 * value to a bound field. In an editable box, editTextChanged tracks the typed text and drops a
 * selection that no longer matches it. ItemValue and ItemOf translate between items and field
 * values.
 */
#include "platform/kit/controls/x_combobox.h"

#include <QComboBox>
#include <QSignalBlocker>

#include "platform/kit/app/error_handler.h"
#include "platform/kit/app/plain_text.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/controls/field_binding.h"

namespace kit {

XComboBox::XComboBox(std::shared_ptr<const xbase::ClassInfo> info) : XControl(std::move(info)) {}

XComboBox::~XComboBox() = default;

std::shared_ptr<const xbase::ClassInfo> XComboBox::Class() {
  static const auto info = xbase::ClassBuilder<XComboBox>("XCOMBOBOX", XControl::Class()).Build();
  return info;
}

QWidget* XComboBox::MakeWidget(QWidget* parent) {
  auto* combo = new QComboBox(parent);
  std::weak_ptr<xbase::Object> weak_self = weak_from_this();
  if (editable_) {
    combo->setEditable(true);
    // Typed text is never added to the list, so items_ stays the only source of items.
    combo->setInsertPolicy(QComboBox::NoInsert);
    QObject::connect(combo, &QComboBox::editTextChanged, combo, [weak_self](const QString& text) {
      auto self = std::static_pointer_cast<XComboBox>(weak_self.lock());
      if (!self) return;
      self->edit_text_ = text;
      // For example, with "North" selected, typing "Nort" clears the selection while edit_text_
      // keeps "Nort".
      if (self->selected_ >= 0 && self->items_[self->selected_] != text) self->selected_ = -1;
    });
  }
  QObject::connect(combo, &QComboBox::activated, combo, [weak_self](int index) {
    auto self = std::static_pointer_cast<XComboBox>(weak_self.lock());
    if (!self) return;
    self->selected_ = index;
    if (index >= 0 && index < self->items_.size()) self->edit_text_ = self->items_[index];
    RunAtBoundary([&] {
      self->RaiseEvent("OnChange");
      self->UserSelected();
    });
    if (self->binding() && self->binding()->Write(self->ItemValue(index)) && self->widget()) {
      self->widget()->setToolTip(self->balloon());
    }
  });
  return combo;
}

void XComboBox::Create(XControl& parent) {
  XControl::Create(parent);
  Show();
}

void XComboBox::SetItems(const QStringList& items) {
  items_ = items;
  // New items in a box with editable text keep the text, not a position among other items.
  if (selected_ >= items_.size() || editable_) selected_ = -1;
  Show();
}

void XComboBox::Select(int index) {
  selected_ = index >= 0 && index < items_.size() ? index : -1;
  if (selected_ >= 0) edit_text_ = items_[selected_];
  if (auto* combo = qobject_cast<QComboBox*>(widget())) {
    const QSignalBlocker quiet(combo);
    // In an editable box setCurrentIndex can replace the edit's text, so the stored text is put
    // back after it.
    combo->setCurrentIndex(selected_);
    if (editable_) combo->setEditText(edit_text_);
  }
}

QString XComboBox::edit_text() const { return editable_ ? edit_text_ : selected_text(); }

void XComboBox::SetEditText(const QString& text) {
  edit_text_ = text;
  // indexOf matches the whole text, case included; no match gives -1 and clears the selection.
  selected_ = int(items_.indexOf(text));
  if (auto* combo = qobject_cast<QComboBox*>(widget())) {
    const QSignalBlocker quiet(combo);
    combo->setCurrentIndex(selected_);
    if (editable_) combo->setEditText(edit_text_);
  }
}

QString XComboBox::selected_text() const { return selected_ >= 0 ? items_[selected_] : QString(); }

void XComboBox::Show() {
  auto* combo = qobject_cast<QComboBox*>(widget());
  if (combo == nullptr) return;
  const QSignalBlocker quiet(combo);
  // The whole list is rebuilt from items_ each time, then the stored selection and text are
  // restored.
  combo->clear();
  combo->addItems(items_);
  combo->setCurrentIndex(selected_);
  if (editable_) combo->setEditText(edit_text_);
}

xbase::Value XComboBox::ItemValue(int index) const {
  return index >= 0 && index < items_.size() ? TextValue(items_[index]) : xbase::Value();
}

int XComboBox::ItemOf(const xbase::Value& value) const {
  if (!value.is_text()) return -1;
  // Only trailing blanks are then dropped before the lookup: "East  " matches the item "East",
  // while other trailing whitespace is kept.
  QString text = FromCp1252(value.text());
  while (text.endsWith(QLatin1Char(' '))) text.chop(1);
  return int(items_.indexOf(text));
}


void XComboBox::ShowFieldValue(const xbase::Value& value) { Select(ItemOf(value)); }

void XComboBox::ShowWriteError(const QString& reason) {
  if (widget() != nullptr) widget()->setToolTip(PlainToolTip(reason));
}

}  // namespace kit
