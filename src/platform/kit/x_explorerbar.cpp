#include "platform/kit/x_explorerbar.h"

#include <QFrame>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/kit/error_handler.h"
#include "platform/kit/x_form.h"
#include "platform/kit/plain_text.h"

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
  depth_ = parent_item != nullptr ? parent_item->depth_ + 1 : 0;
  button_ = new QToolButton(list.frame());
  button_->setText(text);
  button_->setAutoRaise(true);
  button_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  button_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  button_->setStyleSheet(QStringLiteral("QToolButton { text-align: left; color: #1c4f8c; margin-left: %1px; }"
                                        "QToolButton:disabled { color: #9a9a9a; }")
                             .arg(depth_ * kIndentPerLevel));
  button_->setEnabled(enabled());
  if (auto* layout = qobject_cast<QVBoxLayout*>(list.frame()->layout())) layout->addWidget(button_);
  std::weak_ptr<xbase::Object> weak_self = weak_from_this();
  QObject::connect(button_, &QToolButton::clicked, button_, [weak_self] {
    auto self = std::static_pointer_cast<XOptionItem>(weak_self.lock());
    if (self) RunAtBoundary([&] { self->RaiseEvent("OnClick"); });
  });
  auto self = std::static_pointer_cast<XOptionItem>(shared_from_this());
  if (parent_item != nullptr) {
    parent_item->AddSubItem(self);
  } else {
    list.AppendItem(self);
  }
}

void XOptionItem::SetEnabled(bool enabled) {
  XComponent::SetEnabled(enabled);
  if (button_) button_->setEnabled(enabled);
}

XOptionList::XOptionList(std::shared_ptr<const xbase::ClassInfo> info) : XComponent(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> XOptionList::Class() {
  static const auto info = xbase::ClassBuilder<XOptionList>("XOPTIONLIST", XComponent::Class()).Build();
  return info;
}

void XOptionList::Create(XExplorerBar& bar, const QString& title) {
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
    bar_layout->insertWidget(bar_layout->count() - 1, frame_);
  }
  bar.AppendList(std::static_pointer_cast<XOptionList>(shared_from_this()));
}

XExplorerBar::XExplorerBar(std::shared_ptr<const xbase::ClassInfo> info) : XControl(std::move(info)) {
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
  layout->addStretch(1);
  bar->resize(kBarWidth, parent != nullptr ? parent->height() : 0);
  return bar;
}

void XExplorerBar::AppendList(std::shared_ptr<XOptionList> list) { lists_.push_back(std::move(list)); }

void XExplorerBar::SetWidth(int width) {
  if (widget() == nullptr) return;
  widget()->resize(width, widget()->height());
  if (XControl* holder = parent()) holder->LayoutDocked();
}

}  // namespace kit
