/*
 * Gives the system's tool bar and its buttons their look and their enabling rule. Both the bar and
 * each button can ask an OnCheckState handler for their state. RefreshButtons runs that for every
 * non-separator button, then shows or hides the lHide buttons to match, and forces a layout so the
 * change appears at once.
 */
#include "screen/forms/ttoolbar.h"

#include <QLayout>
#include <QToolBar>
#include <QWidget>

#include "platform/kit/app/font_map.h"
#include "platform/xbase/convert.h"

TToolButton::TToolButton(std::shared_ptr<const xbase::ClassInfo> info) : XToolButton(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> TToolButton::Class() {
  static const auto info = xbase::ClassBuilder<TToolButton>("TTOOLBUTTON", XToolButton::Class())
                               .Data("nID_Check", xbase::MemberType::kNumber, xbase::Value::Integer(0))
                               .Data("cID_Check", xbase::MemberType::kText, xbase::Value::Text(""))
                               .Data("lHide", xbase::MemberType::kLogical, xbase::Value::Logical(true))
                               .Build();
  return info;
}

void TToolButton::Create(kit::XToolBar& bar, bool separator) {
  // The base creates the button's widget first; only after that is there a widget to give the hand
  // cursor.
  XToolButton::Create(bar, separator);
  if (QWidget* button = button_widget()) button->setCursor(Qt::PointingHandCursor);
}

void TToolButton::RequestState() {
  if (!IsEventAssigned("OnCheckState")) return;
  xbase::Value answer = RaiseEvent("OnCheckState");
  // A non-logical answer leaves the button as it was, whereas the bar converts any answer.
  if (answer.is_logical()) SetEnabled(answer.logical());
}

TToolBar::TToolBar(std::shared_ptr<const xbase::ClassInfo> info) : XToolBar(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> TToolBar::Class() {
  static const auto info = xbase::ClassBuilder<TToolBar>("TTOOLBAR", XToolBar::Class()).Build();
  return info;
}

void TToolBar::Create(kit::XControl& parent) {
  // The base builds the widget, which must exist before its font can be set.
  XToolBar::Create(parent);
  QFont font = kit::MakeFont({QStringLiteral("MS Sans Serif"), 8});
  font.setWeight(QFont::Normal);
  widget()->setFont(font);
}

void TToolBar::RequestState() {
  if (!IsEventAssigned("OnCheckState")) return;
  xbase::Value answer = RaiseEvent("OnCheckState");
  SetEnabled(xbase::ConvertForMember(answer, xbase::MemberType::kLogical, "lEnabled").logical());
}

void TToolBar::RefreshButtons() {
  for (const auto& button : buttons()) {
    if (button->separator()) continue;
    button->RequestState();
    auto* system_button = dynamic_cast<TToolButton*>(button.get());
    // Only TToolButtons follow lHide; other buttons keep their visibility and only have
    // RequestState run.
    if (system_button != nullptr && system_button->hide_while_disabled()) button->SetVisible(button->enabled());
  }
  // Lay the bar out now, so that the buttons show their new state before the next paint.
  if (tool_bar() != nullptr && tool_bar()->layout() != nullptr) tool_bar()->layout()->activate();
}
