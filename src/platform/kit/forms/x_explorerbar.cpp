/*
 * Builds the explorer bar's Qt widgets and keeps the option model in step with them. An
 * XExplorerBar makes a frame whose vertical layout ends in a stretch. Each XOptionList.Create
 * inserts its titled frame above that stretch and registers the list with the bar. Each
 * XOptionItem.Create adds a flat push button to its list's frame, grows the list's height, and
 * registers the option with its parent option or its list. Setters store the value and then update
 * the button when one exists, so they can be called before or after Create.
 */
#include "platform/kit/forms/x_explorerbar.h"

#include <algorithm>

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "platform/kit/app/error_handler.h"
#include "platform/kit/app/plain_text.h"
#include "platform/kit/forms/x_form.h"
#include "platform/kit/forms/x_imagelist.h"

namespace kit {
namespace {

constexpr int kBarWidth = 200;
constexpr int kIndentPerLevel = 14;

}  // namespace

XOptionItem::XOptionItem(std::shared_ptr<const xbase::ClassInfo> info) : XComponent(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> XOptionItem::Class() {
  static const auto info = xbase::ClassBuilder<XOptionItem>("XOPTIONITEM", XComponent::Class()).Build();
  return info;
}

void XOptionItem::Create(XOptionList& list, const QString& text, XOptionItem* parent_item) {
  // Top-level options have depth 0 and each sub-option one more than its parent. The depth becomes
  // the left margin: depth 2 gives 2 × 14 = 28 pixels.
  depth_ = parent_item != nullptr ? parent_item->depth_ + 1 : 0;
  list_ = &list;
  text_ = text;
  // A flat push button: a tool button centres its text whatever the style sheet says.
  button_ = new QPushButton(list.frame());
  button_->setText(text);
  button_->setFlat(true);
  // An action works on what the window's focused control holds (the marked rows of its grid):
  // clicking it must not take the focus away first.
  button_->setFocusPolicy(Qt::NoFocus);
  // The button takes the list's current image size and option height. Later changes reach existing
  // buttons through XOptionList.SetImageSize and SetItemHeight.
  button_->setIconSize(list.image_size());
  button_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  if (list.item_height() > 0) button_->setFixedHeight(list.item_height());
  button_->setStyleSheet(QStringLiteral("QPushButton { text-align: left; color: #1c4f8c; margin-left: %1px;"
                                        " border: none; }"
                                        "QPushButton:hover { color: #3b7bd4; text-decoration: underline; }"
                                        "QPushButton:checked { background: #c4d7f0; font-weight: bold; }"
                                        "QPushButton:disabled { color: #9a9a9a; }")
                             .arg(depth_ * kIndentPerLevel));
  // Copies state that may have been set before Create: enabled, check item and check mark, and
  // image.
  button_->setEnabled(enabled());
  button_->setCheckable(check_item_);
  button_->setChecked(checked_);
  // This call must come after list_ is set: ShowImage does nothing while list_ is null.
  ShowImage();
  if (auto* layout = qobject_cast<QVBoxLayout*>(list.frame()->layout())) layout->addWidget(button_);
  // The list grows by one option height per option. With an option height of 20, three options add
  // 60. With the default of 0 the height stays unchanged.
  list.SetHeight(list.height() + list.item_height());
  // The connections capture only a weak pointer, so the button never keeps the option alive. A
  // signal that arrives after the option is gone does nothing.
  std::weak_ptr<xbase::Object> weak_self = weak_from_this();
  // A check item follows its button's state however it changes (a click, the keyboard, an
  // accessibility tool's toggle); a plain item answers clicks. SetChecked silences the button.
  auto react = [weak_self](bool check_signal, bool checked) {
    auto self = std::static_pointer_cast<XOptionItem>(weak_self.lock());
    // A check item reacts only to toggled and a plain item only to clicked, so one click raises
    // OnClick once. A plain button is not checkable, so it never sends toggled. A check item's
    // clicked is ignored here.
    if (!self || self->check_item_ != check_signal) return;
    // For a plain item this always stores false. For a check item it stores the button's new
    // state.
    self->checked_ = self->check_item_ && checked;
    RunAtBoundary([&] { self->RaiseEvent("OnClick"); });
  };
  // The button is the context object, so both connections end when the button is deleted.
  QObject::connect(button_, &QPushButton::toggled, button_, [react](bool checked) { react(true, checked); });
  QObject::connect(button_, &QPushButton::clicked, button_, [react](bool checked) { react(false, checked); });
  auto self = std::static_pointer_cast<XOptionItem>(shared_from_this());
  if (parent_item != nullptr) {
    // A sub-option is held by its parent option's sub_items_, not by the list's items_.
    parent_item->AddSubItem(self);
  } else {
    list.AppendItem(self);
  }
}

void XOptionItem::SetEnabled(bool enabled) {
  XComponent::SetEnabled(enabled);
  // button_ is a QPointer, so it reads null once Qt has deleted the button.
  if (button_) button_->setEnabled(enabled);
}

QString XOptionItem::text() const { return text_; }

void XOptionItem::SetText(const QString& text) {
  text_ = text;
  if (button_) button_->setText(text);
}

void XOptionItem::SetImage(int image) {
  image_ = image;
  ShowImage();
}

void XOptionItem::ShowImage() {
  if (!button_ || list_ == nullptr) return;
  // Image numbers count from 1 into the list's image list. Any value of 0 or below clears the
  // icon.
  button_->setIcon(image_ > 0 ? list_->image_list().image(image_) : QIcon());
}

void XOptionItem::SetCheckItem(bool check_item) {
  check_item_ = check_item;
  // Turning the check item off also clears the mark, so checked_ is never true on a plain item.
  if (!check_item) checked_ = false;
  if (button_) {
    // The signals are blocked so that changing the state in code never reaches toggled, and so
    // never raises OnClick.
    const QSignalBlocker quiet(button_);
    button_->setCheckable(check_item);
    button_->setChecked(checked_);
  }
}

void XOptionItem::SetChecked(bool checked) {
  // Checking a plain item first turns it into a check item. Unchecking leaves its kind as it is.
  if (checked && !check_item_) SetCheckItem(true);
  checked_ = checked && check_item_;
  if (button_) {
    const QSignalBlocker quiet(button_);
    button_->setChecked(checked_);
  }
}

bool XOptionItem::checked() const { return checked_; }

void XOptionItem::Click() {
  if (separator_ || !enabled()) return;
  // SetChecked blocks the button's signals, so OnClick is raised once, by the next line, after the
  // mark has flipped.
  if (check_item_) SetChecked(!checked_);
  RaiseEvent("OnClick");
}

XOptionList::XOptionList(std::shared_ptr<const xbase::ClassInfo> info)
    : XComponent(std::move(info)), image_list_(std::make_shared<XImageList>()) {}

std::shared_ptr<const xbase::ClassInfo> XOptionList::Class() {
  static const auto info = xbase::ClassBuilder<XOptionList>("XOPTIONLIST", XComponent::Class()).Build();
  return info;
}

void XOptionList::Create(XExplorerBar& bar, const QString& title) {
  // Uses the bar's widget as parent and reads its layout, so the bar's window must already exist.
  frame_ = new QFrame(bar.widget());
  frame_->setObjectName(QStringLiteral("optionList"));
  frame_->setStyleSheet(QStringLiteral("QFrame#optionList { background: #ffffff; border: 1px solid #b7cbe3; }"));
  auto* layout = new QVBoxLayout(frame_);
  layout->setContentsMargins(4, 0, 4, 6);
  layout->setSpacing(0);
  auto* heading = NewPlainLabel(frame_, title);
  heading->setStyleSheet(QStringLiteral(
      "QLabel { font-weight: bold; color: #ffffff; padding: 4px;"
      " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #2f5f9e, stop:1 #6f9ad3); }"));
  layout->addWidget(heading);
  if (auto* bar_layout = qobject_cast<QVBoxLayout*>(bar.widget()->layout())) {
    // Inserting at count() - 1 puts the list just before the stretch that XExplorerBar::MakeWidget
    // adds last. Lists therefore stack in creation order at the top of the bar.
    bar_layout->insertWidget(bar_layout->count() - 1, frame_);
  }
  bar.AppendList(std::static_pointer_cast<XOptionList>(shared_from_this()));
}

std::shared_ptr<XOptionItem> XOptionList::AddSeparator() {
  // A separator gets no button and no OnClick connection. Loops over items_ that reach button()
  // skip it because button() is null.
  auto item = std::make_shared<XOptionItem>();
  item->separator_ = true;
  item->list_ = this;
  if (frame_) {
    auto* line = new QFrame(frame_);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: #b7cbe3;"));
    // With an option height of 0 the line is 3 pixels high. With 30 it is 10.
    line->setFixedHeight(std::max(3, item_height_ / 3));  // a thin line, not a whole option
    if (auto* layout = qobject_cast<QVBoxLayout*>(frame_->layout())) layout->addWidget(line);
  }
  // The list's height still grows by a full option height, as for an ordinary option.
  SetHeight(height_ + item_height_);
  items_.push_back(item);
  return item;
}

void XOptionList::SetImageSize(int width, int height) {
  image_size_ = QSize(width, height);
  for (const auto& item : items_) {
    // Existing buttons take the new size. Options created later read image_size() in Create.
    if (item->button()) item->button()->setIconSize(image_size_);
  }
}

void XOptionList::SetItemHeight(int height) {
  item_height_ = height;
  // A height of 0 or less is stored, but buttons that already have a fixed height keep it.
  if (height <= 0) return;
  for (const auto& item : items_) {
    if (item->button()) item->button()->setFixedHeight(height);
  }
}

void XOptionList::SetHeight(int height) {
  // Only stores the value; neither the frame nor the layout is resized here.
  height_ = height;
}

XExplorerBar::XExplorerBar(std::shared_ptr<const xbase::ClassInfo> info) : XControl(std::move(info)) {
  // The bar is set up to dock at the left.
  set_align(Align::kLeft);
}

std::shared_ptr<const xbase::ClassInfo> XExplorerBar::Class() {
  static const auto info = xbase::ClassBuilder<XExplorerBar>("XEXPLORERBAR", XControl::Class()).Build();
  return info;
}

QWidget* XExplorerBar::MakeWidget(QWidget* parent) {
  auto* bar = new QFrame(parent);
  bar->setObjectName(QStringLiteral("explorerBar"));
  bar->setStyleSheet(QStringLiteral("QFrame#explorerBar { background: #d6e3f3; }"));
  auto* layout = new QVBoxLayout(bar);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(10);
  // The trailing stretch takes the spare height, so lists stay at the top. XOptionList::Create
  // relies on the stretch being the last layout item.
  layout->addStretch(1);
  // Starts kBarWidth (200) pixels wide and as tall as the parent, or 0 high without a parent.
  bar->resize(kBarWidth, parent != nullptr ? parent->height() : 0);
  return bar;
}

void XExplorerBar::AppendList(std::shared_ptr<XOptionList> list) { lists_.push_back(std::move(list)); }

void XExplorerBar::SetWidth(int width) {
  if (widget() == nullptr) return;
  // Keeps the current height and changes only the width.
  widget()->resize(width, widget()->height());
  // The holder lays out its docked controls again, so the space beside the bar follows the new
  // width.
  if (XControl* holder = parent()) holder->LayoutDocked();
}

}  // namespace kit
