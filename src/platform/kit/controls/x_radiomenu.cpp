#include "platform/kit/controls/x_radiomenu.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "platform/kit/app/error_handler.h"

namespace kit {

namespace {

// The menu's window: the buttons stacked in a column, numbered by their 1-based positions in
// an exclusive group.
class RadioColumn : public QWidget {
 public:
  explicit RadioColumn(QWidget* parent) : QWidget(parent), group_(new QButtonGroup(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(0);
  }

  QButtonGroup* group() const { return group_; }

  void SetChoices(const QStringList& items) {
    for (QAbstractButton* button : group_->buttons()) {
      group_->removeButton(button);
      delete button;
    }
    int position = 0;
    for (const QString& text : items) {
      auto* button = new QRadioButton(text, this);
      group_->addButton(button, ++position);
      layout()->addWidget(button);
    }
  }

 private:
  QButtonGroup* group_;
};

}  // namespace

XRadioMenu::XRadioMenu(std::shared_ptr<const xbase::ClassInfo> info) : XControl(std::move(info)) {}

XRadioMenu::~XRadioMenu() = default;

std::shared_ptr<const xbase::ClassInfo> XRadioMenu::Class() {
  static const auto info = xbase::ClassBuilder<XRadioMenu>("XRADIOMENU", XControl::Class()).Build();
  return info;
}

QWidget* XRadioMenu::MakeWidget(QWidget* parent) {
  auto* column = new RadioColumn(parent);
  std::weak_ptr<xbase::Object> weak_self = weak_from_this();
  // The group's idToggled comes for programmatic changes too; those are silenced in
  // ShowSelection, so what arrives here is the user's choice (arrow keys check the next button
  // without a click).
  QObject::connect(column->group(), &QButtonGroup::idToggled, column, [weak_self](int position, bool checked) {
    auto self = std::static_pointer_cast<XRadioMenu>(weak_self.lock());
    if (self && checked) self->UserChose(position);
  });
  return column;
}

void XRadioMenu::Create(XControl& parent) {
  XControl::Create(parent);
  ShowItems();
}

void XRadioMenu::SetItems(const QStringList& items) {
  items_ = items;
  if (selected_ > items_.size()) selected_ = 0;
  ShowItems();
}

void XRadioMenu::Select(int position) {
  selected_ = position >= 1 && position <= items_.size() ? position : 0;
  ShowSelection();
}

QString XRadioMenu::selected_text() const { return selected_ >= 1 ? items_[selected_ - 1] : QString(); }

void XRadioMenu::UserChose(int position) {
  if (position == selected_) return;
  selected_ = position;
  RunAtBoundary([&] { RaiseEvent("OnChange"); });
}

void XRadioMenu::ShowItems() {
  auto* column = dynamic_cast<RadioColumn*>(widget());
  if (column == nullptr) return;
  {
    const QSignalBlocker quiet(column->group());
    column->SetChoices(items_);
  }
  ShowSelection();
}

void XRadioMenu::ShowSelection() {
  auto* column = dynamic_cast<RadioColumn*>(widget());
  if (column == nullptr) return;
  QButtonGroup* group = column->group();
  const QSignalBlocker quiet(group);
  if (QAbstractButton* button = group->button(selected_)) {
    button->setChecked(true);
    return;
  }
  // An exclusive group keeps one button checked; it lets go of it only while not exclusive.
  group->setExclusive(false);
  for (QAbstractButton* button : group->buttons()) button->setChecked(false);
  group->setExclusive(true);
}

}  // namespace kit
