#pragma once

#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include <QPointer>
#include <QRect>
#include <QWidget>

#include "platform/kit/app/event_binding.h"
#include "platform/xbase/object.h"
#include "platform/xbase/value.h"

namespace kit {

class XForm;

// The root of the kit's objects: an xbase object (members and methods by name) that carries
// events bound by name (see event_binding.h), a `Cargo` and the enabling state. Components are
// held by std::shared_ptr and must be made with std::make_shared, so that an event can pass its
// sender on.
//
// xbase members: lEnabled (logical), Cargo (any); method RequestState.
class XComponent : public xbase::Object {
 public:
  explicit XComponent(std::shared_ptr<const xbase::ClassInfo> info);
  static std::shared_ptr<const xbase::ClassInfo> Class();

  void SetEvent(std::string_view event, Handler handler) { events_.Assign(event, std::move(handler)); }
  // Binds `event` to the method `method_name` of `binder`, the object making the assignment.
  void SetEvent(std::string_view event, const xbase::ObjectRef& binder, std::string_view method_name) {
    events_.Assign(event, Handler::Method(binder, method_name));
  }
  bool IsEventAssigned(std::string_view event) const { return events_.IsAssigned(event); }
  // Raises `event` with this component as the sender; nil when no handler is assigned.
  xbase::Value RaiseEvent(std::string_view event, std::span<const xbase::Value> args = {});
  // Raises `event` with arguments passed by reference: a handler made by MakeRefBlock may change
  // them (an event's "by reference" parameters).
  xbase::Value RaiseEventRef(std::string_view event, std::span<xbase::Value> args);

  // This component as a value of the language.
  xbase::Value SelfValue();

  bool enabled() const { return enabled_; }
  virtual void SetEnabled(bool enabled) { enabled_ = enabled; }

  // The kit's enabling rule for this component: evaluates OnCheckState when a handler is
  // assigned; an answer that is a logical becomes the enabled state, anything else is ignored.
  virtual void RequestState();

 private:
  EventTable events_;
  bool enabled_ = true;
};

// A component with a window. The window is a child of the parent control's container window and
// is owned by Qt's parent chain; the control object is owned by its parent control's list (and by
// whoever else holds a reference). Controls are made with CreateControl below.
class XControl : public XComponent {
 public:
  // Where a control sits when its parent (a form, a panel, a group box) lays out docked
  // controls: in the order they were made, top and bottom bars across the free width, left and
  // right bars down the free height, each taking its side of what is left, and client controls
  // in the rest.
  enum class Align { kNone, kTop, kBottom, kLeft, kRight, kClient };

  explicit XControl(std::shared_ptr<const xbase::ClassInfo> info = Class());
  ~XControl() override;
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // Makes the window inside `parent` and appends this control to `parent`'s controls.
  // requires: this object is held by a std::shared_ptr; Create is called once.
  virtual void Create(XControl& parent);

  QWidget* widget() const { return widget_.data(); }
  // The window in which this control's own controls are placed.
  virtual QWidget* container_widget() const { return widget(); }
  XControl* parent() const { return parent_; }
  // The form this control belongs to (itself for a form), or nullptr.
  virtual XForm* form();
  const std::vector<std::shared_ptr<XControl>>& controls() const { return controls_; }
  // Containers (the form, panels, group boxes, folder pages) pass the enabling walk on.
  virtual bool IsContainer() const { return false; }

  void SetBounds(int left, int top, int width, int height);
  // The balloon: the text shown while the mouse rests on the control (its tooltip). A control
  // that shows in its tooltip why a value was refused shows the balloon again once one is taken.
  void SetBalloon(const QString& text);
  const QString& balloon() const { return balloon_; }
  Align align() const { return align_; }
  void set_align(Align align) { align_ = align; }
  // Places this container's docked controls inside its window (a group box: inside its frame).
  // The kit calls it whenever the window is resized and when a docked control is made.
  virtual void LayoutDocked();

  void SetEnabled(bool enabled) override;
  // The kit's rule for standard controls; when the answer disables the control that has the
  // focus, the focus first moves on to the next control.
  void RequestState() override;
  // This control's RequestState, then, for a container, the same walk over its controls from
  // the last to the first.
  void RequestStateTree();

 protected:
  // Makes this control's window; the default is a plain window.
  virtual QWidget* MakeWidget(QWidget* parent);
  // Takes a window made elsewhere (forms make their own).
  void AttachWidget(QWidget* widget) { widget_ = widget; }
  void AppendControl(std::shared_ptr<XControl> control) { controls_.push_back(std::move(control)); }
  // Takes `control` out of this control's list (its window goes with it) and answers it, or
  // nullptr when it is not listed.
  std::shared_ptr<XControl> RemoveControl(const XControl* control);
  // Puts a listed control first, where docking places it before the others.
  void MoveControlToFront(const XControl* control);

 private:
  QPointer<QWidget> widget_;
  XControl* parent_ = nullptr;  // owns this control through controls_
  std::vector<std::shared_ptr<XControl>> controls_;
  Align align_ = Align::kNone;
  QString balloon_;
};

// Makes a control of type T inside `parent`: constructs it with `args` and creates its window.
template <class T, class... Args>
std::shared_ptr<T> CreateControl(XControl& parent, Args&&... args) {
  auto control = std::make_shared<T>(std::forward<Args>(args)...);
  control->Create(parent);
  return control;
}

// Places the docked controls of `parent` inside `area` (see XControl::Align); answers the part
// of `area` the bars left free, and sets `client_placed` when a client control took it.
QRect LayoutDockedControls(const XControl& parent, QRect area, bool* client_placed = nullptr);

// Whether windows may still be deleted: false once the application object is gone or going.
// Objects of the kit that outlive it (a form still open at exit) leave their windows alone.
bool WindowsAlive();

// Moves the keyboard focus from inside `widget` to the next widget of its window's tab chain
// that can take it. Does nothing when the focus is elsewhere.
void MoveFocusOutOf(QWidget* widget);

}  // namespace kit
