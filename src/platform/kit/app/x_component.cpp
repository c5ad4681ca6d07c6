/*
 * Implements the base of the kit's components and controls. Components raise named events with
 * themselves as the sender, and they turn an OnCheckState answer into their enabled state. A
 * control creates its window inside its parent's container window and joins the parent's list of
 * controls, and that list drives docked layout. Docked layout carves bars off a free rectangle in
 * list order, then hands what is left to client controls. Disabling a focused control moves the
 * focus on first, and windows are not deleted once the application is closing.
 */
#include "platform/kit/app/x_component.h"

#include <algorithm>

#include <QApplication>


namespace kit {

XComponent::XComponent(std::shared_ptr<const xbase::ClassInfo> info) : Object(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> XComponent::Class() {
  // Built on the first call and shared by every XComponent after that.
  static const auto info =
      xbase::ClassBuilder<XComponent>("XCOMPONENT")
          .Property(
              "lEnabled", xbase::MemberType::kLogical,
              std::function<xbase::Value(const XComponent&)>(
                  [](const XComponent& self) { return xbase::Value::Logical(self.enabled()); }),
              std::function<void(XComponent&, const xbase::Value&)>(
                  [](XComponent& self, const xbase::Value& value) { self.SetEnabled(value.logical()); }))
          .Data("Cargo", xbase::MemberType::kAny)
          .Method("RequestState",
                  [](xbase::Object& self, std::span<const xbase::Value>) {
                    static_cast<XComponent&>(self).RequestState();
                    return xbase::Value();
                  })
          .Build();
  return info;
}

xbase::Value XComponent::RaiseEvent(std::string_view event, std::span<const xbase::Value> args) {
  // An unassigned event answers nil without building the sender value.
  if (!events_.IsAssigned(event)) return {};
  return events_.Raise(event, SelfValue(), args);
}

xbase::Value XComponent::RaiseEventRef(std::string_view event, std::span<xbase::Value> args) {
  if (!events_.IsAssigned(event)) return {};
  return events_.RaiseRef(event, SelfValue(), args);
}

// shared_from_this needs the component to be owned by a std::shared_ptr, which is why components
// are made with make_shared.
xbase::Value XComponent::SelfValue() { return xbase::Value::FromObject(shared_from_this()); }

void XComponent::RequestState() {
  if (!IsEventAssigned("OnCheckState")) return;
  xbase::Value answer = RaiseEvent("OnCheckState");
  // A non-logical answer, such as nil or a number, leaves the state as it was.
  if (answer.is_logical()) SetEnabled(answer.logical());
}

XControl::XControl(std::shared_ptr<const xbase::ClassInfo> info) : XComponent(std::move(info)) {}

// QPointer clears itself when Qt deletes the window through its parent, so that window is never
// deleted a second time here.
XControl::~XControl() {
  // Child windows go with their parent window; a window that is still here has no parent
  // window left to delete it.
  if (widget_ && widget_->parent() == nullptr && WindowsAlive()) delete widget_.data();
}

std::shared_ptr<const xbase::ClassInfo> XControl::Class() {
  static const auto info = xbase::ClassBuilder<XControl>("XCONTROL", XComponent::Class()).Build();
  return info;
}

void XControl::Create(XControl& parent) {
  parent_ = &parent;
  // The window goes into the parent's container window, which a subclass may make different from
  // the parent's own window.
  widget_ = MakeWidget(parent.container_widget());
  widget_->setEnabled(enabled());
  // A balloon set before Create is applied to the new window here.
  if (!balloon_.isEmpty()) widget_->setToolTip(balloon_);
  parent.AppendControl(std::static_pointer_cast<XControl>(shared_from_this()));
  // Qt does not show a child added to a window that is already shown, so it is shown here.
  if (parent.container_widget() != nullptr && parent.container_widget()->isVisible()) widget_->show();
  // Any docked control lays its parent out again at once, so the new bar takes its place straight
  // away.
  if (align_ != Align::kNone) parent.LayoutDocked();
}

void XControl::LayoutDocked() {
  QWidget* window = container_widget();
  if (window != nullptr) (void)LayoutDockedControls(*this, window->contentsRect());
}

QRect LayoutDockedControls(const XControl& parent, QRect area, bool* client_placed) {
  QRect free = area;
  for (const auto& control : parent.controls()) {
    QWidget* child = control->widget();
    if (child == nullptr || child->isHidden()) continue;
    // A window that has no size yet falls back to its size hint for the thickness of the bar.
    const int height = child->height() > 0 ? child->height() : child->sizeHint().height();
    const int width = child->width() > 0 ? child->width() : child->sizeHint().width();
    switch (control->align()) {
      case XControl::Align::kNone:
      case XControl::Align::kClient:
        break;
      // In a 200x100 area, a top bar 20 high covers y 0 to 19 and the free top moves to 20; a left
      // bar 30 wide that follows it then spans y 20 to 99.
      case XControl::Align::kTop:
        child->setGeometry(free.left(), free.top(), free.width(), height);
        free.setTop(free.top() + height);
        break;
      case XControl::Align::kBottom:
        // bottom() is inclusive, hence the +1: with a bottom of 99 and a height of 20, the bar
        // starts at 80 and the free bottom becomes 79.
        child->setGeometry(free.left(), free.bottom() + 1 - height, free.width(), height);
        free.setBottom(free.bottom() - height);
        break;
      case XControl::Align::kLeft:
        child->setGeometry(free.left(), free.top(), width, free.height());
        free.setLeft(free.left() + width);
        break;
      case XControl::Align::kRight:
        child->setGeometry(free.right() + 1 - width, free.top(), width, free.height());
        free.setRight(free.right() - width);
        break;
    }
  }
  bool placed = false;
  // Client controls are placed after every bar, so they get what all the bars left free; several
  // client controls all get the same rectangle.
  for (const auto& control : parent.controls()) {
    if (control->align() != XControl::Align::kClient || control->widget() == nullptr) continue;
    control->widget()->setGeometry(free);
    placed = true;
  }
  if (client_placed != nullptr) *client_placed = placed;
  return free;
}

// Answers the removed control so that the caller can keep it alive. deleteLater leaves the
// deletion to the event loop, so a window whose own event is being handled is not deleted under
// it.
std::shared_ptr<XControl> XControl::RemoveControl(const XControl* control) {
  auto found = std::find_if(controls_.begin(), controls_.end(), [&](const auto& item) { return item.get() == control; });
  if (found == controls_.end()) return nullptr;
  std::shared_ptr<XControl> removed = *found;
  controls_.erase(found);
  removed->parent_ = nullptr;
  if (removed->widget_ && WindowsAlive()) {
    removed->widget_->hide();
    removed->widget_->deleteLater();
  }
  return removed;
}

void XControl::MoveControlToFront(const XControl* control) {
  auto found = std::find_if(controls_.begin(), controls_.end(), [&](const auto& item) { return item.get() == control; });
  // rotate moves the found control to the front and keeps the order of the others: with A, B, C
  // and C found, the list becomes C, A, B.
  if (found != controls_.end()) std::rotate(controls_.begin(), found, found + 1);
}

// Walks up the parent chain; a control without a parent answers nullptr.
XForm* XControl::form() { return parent_ ? parent_->form() : nullptr; }

QWidget* XControl::MakeWidget(QWidget* parent) { return new QWidget(parent); }

void XControl::SetBounds(int left, int top, int width, int height) {
  if (widget_) widget_->setGeometry(left, top, width, height);
}

void XControl::SetEnabled(bool enabled) {
  XComponent::SetEnabled(enabled);
  if (widget_) widget_->setEnabled(enabled);
}

void XControl::RequestState() {
  if (!IsEventAssigned("OnCheckState")) return;
  xbase::Value answer = RaiseEvent("OnCheckState");
  if (!answer.is_logical()) return;
  // The focus moves while the control is still enabled, so that the next control of the same
  // window that can take it gets it.
  if (!answer.logical()) MoveFocusOutOf(widget());
  SetEnabled(answer.logical());
}

void XControl::RequestStateTree() {
  RequestState();
  if (!IsContainer()) return;
  // A handler may add or remove controls; walk a copy.
  std::vector<std::shared_ptr<XControl>> controls = controls_;
  for (auto control = controls.rbegin(); control != controls.rend(); ++control) (*control)->RequestStateTree();
}

void XControl::SetBalloon(const QString& text) {
  balloon_ = text;
  // A control without a window keeps the text in balloon_ until Create applies it.
  if (widget() != nullptr) widget()->setToolTip(text);
}

// closingDown is true while the application object is being destroyed.
bool WindowsAlive() { return QCoreApplication::instance() != nullptr && !QCoreApplication::closingDown(); }

void MoveFocusOutOf(QWidget* widget) {
  if (widget == nullptr) return;
  QWidget* focus = QApplication::focusWidget();
  // Nothing happens when the focus lies outside `widget` and its descendants.
  if (focus == nullptr || (focus != widget && !widget->isAncestorOf(focus))) return;
  // The walk stops when it comes back round to the focus, so a chain with no other candidate
  // leaves the focus where it is.
  for (QWidget* next = focus->nextInFocusChain(); next != nullptr && next != focus; next = next->nextInFocusChain()) {
    if (next == widget || widget->isAncestorOf(next)) continue;
    if (next->window() != widget->window()) continue;
    // Only enabled widgets that take Tab focus qualify. isVisibleTo measures against the window
    // rather than the screen, so a window that is not shown yet still counts.
    if (!next->isEnabled() || !next->isVisibleTo(widget->window()) || !(next->focusPolicy() & Qt::TabFocus)) continue;
    next->setFocus(Qt::TabFocusReason);
    return;
  }
}

}  // namespace kit
