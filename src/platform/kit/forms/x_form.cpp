/*
 * Ties each XForm to a Qt window and routes the window's events back into the form. Dialogs use a
 * QDialog subclass, while MDI frames and children use a plain QWidget subclass. Both reach the
 * form through a FormLink, which the form's destructor cuts. Closing always passes through
 * AcceptClose, which may ask OnCloseQuery, and then Closed, which raises OnClose, drops the form
 * from the static list of open forms and ends the application if it was the main form. Show keeps
 * a form alive in that list until it closes. ShowModal runs a dialog's loop and uses FocusReturn
 * to put focus back where it was before the dialog opened.
 */
#include "platform/kit/forms/x_form.h"

#include <algorithm>
#include <vector>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>

#include "platform/kit/app/error_handler.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/app/x_application.h"
#include "platform/kit/forms/x_menu.h"

namespace kit {
namespace {

// Forms shown without a modal loop, kept alive until their windows close.
std::vector<std::shared_ptr<XForm>>& OpenForms() {
  // Show adds a form here and Closed removes it, so a modeless form lives at least until its
  // window closes.
  static std::vector<std::shared_ptr<XForm>> forms;
  return forms;
}

// Forms still open when the event loop ends go while Qt still stands, not at static destruction.
void ReleaseOpenFormsOnQuit() {
  // Connects once per process. If no QApplication exists yet, the next Show tries again.
  static bool connected = false;
  if (connected || qApp == nullptr) return;
  connected = true;
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
    std::vector<std::shared_ptr<XForm>> forms;
    // The forms are moved out before they are released, so the shared list is already empty while
    // they are destroyed.
    forms.swap(OpenForms());
    forms.clear();
  });
}

std::weak_ptr<XForm>& MainFormSlot() {
  // A weak pointer, so the slot never keeps the main form alive. MainForm answers null once the
  // form has gone.
  static std::weak_ptr<XForm> main_form;
  return main_form;
}

// What the two window classes share: the link back to the form, cut when the form goes, and a
// count of the form's own handlers running inside the window, so that a form released during
// one of them leaves the window's deletion to the event loop.
struct FormLink {
  XForm* form = nullptr;
  int busy = 0;
};

class BusyScope {
 public:
  // Counts how deeply the form's handlers are nested inside this window. ~XForm reads the count to
  // choose between deferred and immediate deletion.
  explicit BusyScope(FormLink& link) : link_(link) { ++link_.busy; }
  ~BusyScope() { --link_.busy; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  FormLink& link_;
};

// The form's background picture, and the frame of a splash.
void PaintForm(QWidget& window, FormLink& link) {
  // Once the form is destroyed its link is null, and the window paints nothing of its own.
  if (link.form == nullptr) return;
  QPainter painter(&window);
  PaintPicture(painter, window.rect(), link.form->background_picture(), link.form->background_layout());
  if (link.form->border_style() == XForm::BorderStyle::kSplash) {
    painter.setPen(window.palette().color(QPalette::Shadow));
    // The rectangle is shrunk by one pixel so that the right and bottom edges of the outline fall
    // inside the window.
    painter.drawRect(window.rect().adjusted(0, 0, -1, -1));
  }
}

// Hands a key to the form's OnChar; answers whether the window's own handling may follow (the
// window is still there and shown).
bool TypeToForm(QWidget& window, FormLink& link, const QKeyEvent& event) {
  // Without an OnChar handler, every key goes straight to the window's own handling.
  if (link.form == nullptr || !link.form->IsEventAssigned("OnChar")) return true;
  // Escape reaches OnChar as 27 and Return or Enter as 13. Other keys pass the first UTF-16 unit
  // of their text, so 'a' gives 97. Keys without text, such as arrows, give 0 and skip the form.
  int key = 0;
  if (event.key() == Qt::Key_Escape) {
    key = 27;
  } else if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) {
    key = 13;
  } else if (!event.text().isEmpty()) {
    key = event.text().at(0).unicode();
  }
  if (key == 0) return true;
  // If the handler closes or releases the form, the window either is deleted (the QPointer goes
  // null) or survives hidden because the busy count defers its deletion. Either way the base
  // handling is skipped.
  QPointer<QWidget> alive(&window);
  {
    BusyScope busy(link);
    // Copied because the handler may clear link.form while it runs.
    XForm* form = link.form;
    RunAtBoundary([&] { form->KeyTyped(key); });
  }
  return !alive.isNull() && window.isVisible();
}

// Dialogs. Every way of closing a dialog (Esc, the close box, done, reject) ends in done(),
// which asks the form first.
class DialogWindow final : public QDialog {
 public:
  explicit DialogWindow(XForm* form, QWidget* parent) : QDialog(parent) { link.form = form; }
  FormLink link;

 protected:
  void done(int result) override {
    // Keeps the window alive while done runs, even if the form is released in OnCloseQuery or
    // OnClose.
    BusyScope busy(link);
    if (link.form != nullptr && !link.form->AcceptClose(result)) return;
    QDialog::done(result);
    // OnClose runs only after the dialog has actually been hidden. A veto returns earlier.
    if (link.form != nullptr) link.form->Closed();
  }
  void resizeEvent(QResizeEvent* event) override {
    QDialog::resizeEvent(event);
    BusyScope busy(link);
    if (link.form != nullptr) link.form->Resized();
  }
  void paintEvent(QPaintEvent* event) override {
    QDialog::paintEvent(event);
    PaintForm(*this, link);
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (!TypeToForm(*this, link, *event)) return;
    // Escape reaches here only after OnChar, and QDialog then rejects, which ends in done().
    QDialog::keyPressEvent(event);
  }
};

// The top-level frame of an MDI application, and an MDI child: a plain window, which has no
// key of its own that closes it (a stray Esc in a grid must not drop the window).
class FrameWindow final : public QWidget {
 public:
  explicit FrameWindow(XForm* form) : QWidget(nullptr) { link.form = form; }
  FormLink link;

 protected:
  void closeEvent(QCloseEvent* event) override {
    BusyScope busy(link);
    // A frame always asks with kResultCancel. AcceptClose turns any result other than
    // QDialog::Accepted into kResultCancel when no result has been set.
    if (link.form != nullptr && !link.form->AcceptClose(kResultCancel)) {
      event->ignore();
      return;
    }
    event->accept();
    if (link.form != nullptr) link.form->Closed();
  }
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    BusyScope busy(link);
    if (link.form != nullptr) link.form->Resized();
  }
  void paintEvent(QPaintEvent* event) override {
    QWidget::paintEvent(event);
    PaintForm(*this, link);
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (!TypeToForm(*this, link, *event)) return;
    QWidget::keyPressEvent(event);
  }
};

// The picture of an MDI frame lies on its client area, under the children: drawn into the
// area's background brush whenever the area's size changes. A child of the area.
class MdiBackground final : public QObject {
 public:
  // Named so that SetBackgroundPicture can find and delete the previous background before
  // installing a new one.
  static constexpr char kName[] = "kit_frame_background";
  MdiBackground(QMdiArea& area, QPixmap picture, PictureLayout layout)
      : QObject(&area), area_(area), picture_(std::move(picture)), layout_(layout) {
    setObjectName(QLatin1String(kName));
    area.installEventFilter(this);
    Paint();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &area_ && event->type() == QEvent::Resize) Paint();
    // Returns false so the area still gets its own resize handling.
    return false;
  }

 private:
  void Paint() {
    // Expanded to at least 1 × 1 so the pixmap is never null, even while the area has no size.
    QPixmap canvas(area_.size().expandedTo(QSize(1, 1)));
    // The picture is laid over the area's usual dark fill. SetBackgroundPicture falls back to the
    // same fill when the picture is removed.
    canvas.fill(area_.palette().color(QPalette::Dark));
    QPainter painter(&canvas);
    PaintPicture(painter, canvas.rect(), picture_, layout_);
    painter.end();
    area_.setBackground(QBrush(canvas));
  }

  QMdiArea& area_;
  QPixmap picture_;
  PictureLayout layout_;
};

FormLink* LinkOf(QWidget* window) {
  // Answers null for any window that is neither of the two form window classes.
  if (auto* dialog = dynamic_cast<DialogWindow*>(window)) return &dialog->link;
  if (auto* frame = dynamic_cast<FrameWindow*>(window)) return &frame->link;
  return nullptr;
}

}  // namespace

XForm::XForm(Kind kind, std::shared_ptr<const xbase::ClassInfo> info) : XControl(std::move(info)), kind_(kind) {}

XForm::~XForm() {
  QWidget* window = widget();
  // A form whose window was never made, or released when WindowsAlive is false, touches no Qt
  // object.
  if (window == nullptr || !WindowsAlive()) return;
  FormLink* link = LinkOf(window);
  // Cutting the link first means that no later event on the window calls into this form.
  if (link != nullptr) link->form = nullptr;
  // An MDI child is deleted together with its QMdiSubWindow, so the frame's area drops it as well.
  QWidget* outer = subwindow() != nullptr ? static_cast<QWidget*>(subwindow()) : window;
  if (link != nullptr && link->busy > 0) {
    // Deletion is deferred while one of this form's handlers is on the window's stack, so the
    // window outlives the handler that released the form.
    outer->deleteLater();
  } else {
    delete outer;
  }
}

std::shared_ptr<const xbase::ClassInfo> XForm::Class() {
  // Exposes the caption as cText (set through FromCp1252), the modal result as nModalResult, and
  // Close. Close skips OnCloseQuery only when its first argument is a logical true.
  static const auto info = xbase::ClassBuilder<XForm>("XFORM", XControl::Class())
                               .Property("cText", xbase::MemberType::kText,
                                         std::function<xbase::Value(const XForm&)>([](const XForm& self) {
                                           return TextValue(self.caption());
                                         }),
                                         std::function<void(XForm&, const xbase::Value&)>(
                                             [](XForm& self, const xbase::Value& value) {
                                               self.SetCaption(FromCp1252(value.text()));
                                             }))
                               .Property("nModalResult", xbase::MemberType::kNumber,
                                         std::function<xbase::Value(const XForm&)>([](const XForm& self) {
                                           return xbase::Value::Integer(self.modal_result());
                                         }),
                                         std::function<void(XForm&, const xbase::Value&)>(
                                             [](XForm& self, const xbase::Value& value) {
                                               self.modal_result_ = static_cast<int>(value.number());
                                             }))
                               .Method("Close",
                                       [](xbase::Object& self, std::span<const xbase::Value> args) {
                                         bool dont_ask = !args.empty() && args[0].is_logical() && args[0].logical();
                                         return xbase::Value::Logical(static_cast<XForm&>(self).Close(dont_ask));
                                       })
                               .Build();
  return info;
}

void XForm::New(const std::shared_ptr<XControl>& parent) {
  // Runs once. Later calls, such as a second New, are ignored.
  if (new_done_) return;
  new_done_ = true;
  if (parent) {
    XForm* parent_form = parent->form();
    // The owner is the form that holds the parent control, not the parent control itself.
    if (parent_form != nullptr) owner_ = std::static_pointer_cast<XForm>(parent_form->shared_from_this());
  }
  QWidget* window = nullptr;
  if (kind_ == Kind::kMdiFrame) {
    window = new FrameWindow(this);
    mdi_area_ = new QMdiArea(window);
  } else if (kind_ == Kind::kMdiChild) {
    window = new FrameWindow(this);
  } else {
    QWidget* owner_window = nullptr;
    // Only a kDialog is parented to its owner's top-level window. Other non-MDI kinds open as
    // independent top-level dialogs.
    if (auto owner_form = owner(); owner_form && kind_ == Kind::kDialog) owner_window = owner_form->widget();
    window = new DialogWindow(this, owner_window ? owner_window->window() : nullptr);
  }
  AttachWidget(window);
  window->setEnabled(enabled());
  // The connection is application-wide but tied to the window, so it ends when the window is
  // destroyed. The link is checked again on every call because the form may already be gone.
  QObject::connect(qApp, &QApplication::focusChanged, window, [window](QWidget* old_focus, QWidget* new_focus) {
    FormLink* link = LinkOf(window);
    if (link == nullptr || link->form == nullptr) return;
    BusyScope busy(*link);
    XForm* form = link->form;
    RunAtBoundary([&] { form->FocusMoved(old_focus, new_focus); });
  });
  // OnInitialize runs after the form's controls are created, and the docked layout runs after
  // both, so controls added in OnInitialize are placed too.
  CreateForm();
  RaiseEvent("OnInitialize");
  LayoutDocked();
}

void XForm::SetCaption(const QString& caption) {
  if (widget() != nullptr) widget()->setWindowTitle(caption);
}

QString XForm::caption() const { return widget() != nullptr ? widget()->windowTitle() : QString(); }

void XForm::SetClientSize(int width, int height) {
  QWidget* window = widget();
  if (window == nullptr) return;
  // A fixed-size form is pinned to the new size so the user cannot resize it.
  if (HasFixedSize()) {
    window->setFixedSize(width, height);
  } else {
    window->resize(width, height);
  }
}

// Every style except kSizeable is fixed. MDI children are never fixed because their subwindow
// sizes them.
bool XForm::HasFixedSize() const { return border_style_ != BorderStyle::kSizeable && kind_ != Kind::kMdiChild; }

void XForm::SetBorderStyle(BorderStyle style) {
  border_style_ = style;
  QWidget* window = widget();
  // The style is recorded for an MDI child, but its window flags are left to its subwindow.
  if (window == nullptr || kind_ == Kind::kMdiChild) return;
  const Qt::WindowFlags base = kind_ == Kind::kMdiFrame ? Qt::Window : Qt::Dialog;
  Qt::WindowFlags flags = base;
  switch (style) {
    case BorderStyle::kSizeable:
      break;
    case BorderStyle::kDialog:
      flags = base | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
              Qt::MSWindowsFixedSizeDialogHint;
      break;
    case BorderStyle::kNone:
      flags = base | Qt::FramelessWindowHint;
      break;
    case BorderStyle::kSplash:
      // A splash ignores the base flags entirely.
      flags = Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
      break;
  }
  window->setWindowFlags(flags);
  // Closing a splash never counts as closing the application's last window.
  window->setAttribute(Qt::WA_QuitOnClose, style != BorderStyle::kSplash);
  if (HasFixedSize()) {
    // Pins the window at its current size.
    window->setFixedSize(window->size());
  } else {
    // Clears any limits left by an earlier fixed style.
    window->setMinimumSize(0, 0);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
}

void XForm::SetOpacity(double opacity) {
  // Out-of-range values are clamped: 1.5 becomes 1.0 and -0.2 becomes 0.0.
  opacity_ = std::clamp(opacity, 0.0, 1.0);
  if (widget() != nullptr) widget()->setWindowOpacity(opacity_);
}

void XForm::SetBackgroundPicture(const QPixmap& picture, PictureLayout layout) {
  background_ = picture;
  background_layout_ = layout;
  if (mdi_area_ != nullptr) {
    // Removes the previous MdiBackground, if any. When there is none, this deletes a null pointer
    // and does nothing.
    delete mdi_area_->findChild<QObject*>(QLatin1String(MdiBackground::kName), Qt::FindDirectChildrenOnly);
    if (picture.isNull()) {
      mdi_area_->setBackground(mdi_area_->palette().brush(QPalette::Dark));
    } else {
      new MdiBackground(*mdi_area_, picture, layout);
    }
  }
  // Repaints so that PaintForm draws the new picture on the window itself.
  if (widget() != nullptr) widget()->update();
}

void XForm::KeyTyped(int key) {
  xbase::Value args[] = {xbase::Value::Integer(key)};
  RaiseEvent("OnChar", args);
}

QMdiSubWindow* XForm::subwindow() const {
  // An MDI child's widget sits directly inside its QMdiSubWindow. Any other parent, or none, gives
  // null.
  return widget() != nullptr ? qobject_cast<QMdiSubWindow*>(widget()->parentWidget()) : nullptr;
}

void XForm::CenterOnOwner() {
  QWidget* window = widget();
  // Skips widgets that are not windows, such as a form already inside a subwindow.
  if (window == nullptr || !window->isWindow()) return;
  QRect area;
  if (auto owner_form = owner(); owner_form && owner_form->widget() != nullptr) {
    // Centres on the owner's whole top-level frame. For example, an 800 × 600 frame at (100, 100)
    // centres a 300 × 200 window at (350, 300).
    area = owner_form->widget()->window()->frameGeometry();
  } else if (QScreen* screen = window->screen()) {
    area = screen->availableGeometry();
  }
  if (!area.isValid()) return;
  QRect frame = window->frameGeometry();
  frame.moveCenter(area.center());
  window->move(frame.topLeft());
}

void XForm::Show() {
  QWidget* window = widget();
  if (window == nullptr) return;
  auto self = std::static_pointer_cast<XForm>(shared_from_this());
  auto& open = OpenForms();
  // Showing an already-open form again does not add a duplicate entry.
  if (std::find(open.begin(), open.end(), self) == open.end()) open.push_back(self);
  ReleaseOpenFormsOnQuit();
  if (kind_ == Kind::kMdiChild && subwindow() == nullptr) {
    std::shared_ptr<XForm> frame = owner();
    // An MDI child goes into its owner when the owner is an MDI frame, and otherwise into the main
    // form's MDI area.
    if (!frame || frame->kind() != Kind::kMdiFrame) frame = MainForm();
    if (frame && frame->mdi_area() != nullptr) {
      QMdiSubWindow* sub = frame->mdi_area()->addSubWindow(window);
      // Closing the subwindow deletes it along with the form's window inside it.
      sub->setAttribute(Qt::WA_DeleteOnClose);
      sub->showMaximized();
      window->show();
      RaiseShow();
      return;
    }
  }
  // If no MDI frame is found, the child falls through and shows as a top-level window.
  if (subwindow() != nullptr) {
    subwindow()->showMaximized();
  } else {
    // MDI frames are not centred; all other top-level forms are centred on their owner or the
    // screen.
    if (kind_ != Kind::kMdiFrame) CenterOnOwner();
    window->show();
  }
  RaiseShow();
}

void XForm::RaiseShow() {
  if (IsEventAssigned("OnShow")) RaiseEvent("OnShow");
}

void XForm::Resized() {
  // The docked layout runs before OnSize, so the handler sees controls already placed at the new
  // size.
  LayoutDocked();
  if (IsEventAssigned("OnSize")) RunAtBoundary([&] { RaiseEvent("OnSize"); });
}

namespace {

bool TakesFocus(const QWidget* widget) { return widget != nullptr && widget->isVisible() && widget->isEnabled(); }

// The control inside `area` that the focus goes back to: the one that had it last, else the first
// of its tab order, else `area` itself.
QWidget* ControlInside(QWidget* area) {
  if (QWidget* last = area->focusWidget(); TakesFocus(last)) return last;
  // Walks the focus chain until it comes back to the area, and takes only descendants that are
  // visible, enabled and reachable by Tab.
  for (QWidget* next = area->nextInFocusChain(); next != nullptr && next != area; next = next->nextInFocusChain()) {
    if (area->isAncestorOf(next) && TakesFocus(next) && (next->focusPolicy() & Qt::TabFocus) != 0) return next;
  }
  return area;
}

}  // namespace

FocusReturn::FocusReturn(QWidget* owner) {
  // A focus widget in a window that has just hidden (the window system has not yet said where the
  // focus went) is nothing in use.
  if (QWidget* focus = QApplication::focusWidget(); TakesFocus(focus)) focus_ = focus;
  // Fallback order: the focused widget, then the active modal widget, then the active window if it
  // is visible, then `owner`.
  QWidget* in_use = focus_;
  if (in_use == nullptr) in_use = QApplication::activeModalWidget();
  if (in_use == nullptr && QApplication::activeWindow() != nullptr && QApplication::activeWindow()->isVisible()) {
    in_use = QApplication::activeWindow();
  }
  if (in_use == nullptr) in_use = owner;
  if (in_use == nullptr) return;
  window_ = in_use->window();
  // Uses the nearest MDI subwindow above the widget in use. Failing that, it uses the frame's
  // current subwindow.
  for (QWidget* up = in_use; up != nullptr && child_.isNull(); up = up->parentWidget()) {
    child_ = qobject_cast<QMdiSubWindow*>(up);
  }
  if (child_.isNull()) {
    if (const auto* area = window_->findChild<QMdiArea*>()) child_ = area->currentSubWindow();
  }
}

void FocusReturn::Restore() const {
  const bool child_shows = !child_.isNull() && child_->isVisible() && child_->mdiArea() != nullptr;
  // The subwindow is made active before focus is set, so the frame does not pick a different
  // child.
  if (child_shows) child_->mdiArea()->setActiveSubWindow(child_);
  QWidget* target = TakesFocus(focus_) ? focus_.data() : nullptr;
  // The frame, activated with nothing to focus, would hand the focus to its first child.
  if (target == nullptr && child_shows && child_->widget() != nullptr) target = ControlInside(child_->widget());
  if (target != nullptr) {
    target->window()->activateWindow();
    target->setFocus(Qt::ActiveWindowFocusReason);
  } else if (!window_.isNull() && window_->isVisible()) {
    // With no widget to focus, at least the remembered window is activated again.
    window_->activateWindow();
  }
}

int XForm::ShowModal() {
  auto* dialog = dynamic_cast<DialogWindow*>(widget());
  // A form that is not a dialog, or a dialog sitting in a subwindow, is shown modeless. The call
  // then returns at once with the result it already holds.
  if (dialog == nullptr || subwindow() != nullptr) {
    Show();
    return modal_result_;
  }
  // Held for the whole loop, so a handler that releases the form cannot destroy it while exec is
  // running.
  auto keep_alive = shared_from_this();
  // Reset so that AcceptClose fills in the result from how the dialog closes, unless a handler
  // sets it first.
  modal_result_ = kResultNone;
  // The window in use when the dialog opened is the one in use when it closes (the frame would
  // otherwise activate whichever MDI child it likes).
  const FocusReturn focus_return(owner() ? owner()->widget() : nullptr);
  dialog->setWindowModality(Qt::ApplicationModal);
  CenterOnOwner();
  dialog->exec();
  focus_return.Restore();
  return modal_result_;
}

void XForm::EndModal(int result) {
  // Set before closing, so AcceptClose keeps it rather than deriving one. A veto from OnCloseQuery
  // resets it to kResultNone.
  modal_result_ = result;
  if (auto* dialog = dynamic_cast<DialogWindow*>(widget())) {
    // done() is protected in QDialog; reaching it through its public slots keeps one path.
    if (result == kResultCancel) {
      dialog->reject();
    } else {
      dialog->accept();
    }
  } else {
    Close();
  }
}

bool XForm::Close(bool dont_ask) {
  QWidget* window = widget();
  if (window == nullptr) return true;
  // Closed may remove the last reference held by the open-forms list, so a reference is held here
  // until the method returns.
  auto keep_alive = shared_from_this();
  // Read by AcceptClose during the close call below, and cleared right after it.
  skip_query_ = dont_ask;
  if (QMdiSubWindow* sub = subwindow()) {
    sub->close();
  } else {
    window->close();
  }
  skip_query_ = false;
  // False means the window is still shown, which is what an OnCloseQuery veto leaves.
  return widget() == nullptr || !widget()->isVisible();
}

bool XForm::AcceptClose(int requested_result) {
  if (!skip_query_ && IsEventAssigned("OnCloseQuery")) {
    bool accepted = true;
    RunAtBoundary([&] {
      xbase::Value answer = RaiseEvent("OnCloseQuery");
      // Only a logical false vetoes. Any other answer, including no value or a number, lets the
      // form close.
      accepted = !(answer.is_logical() && !answer.logical());
    });
    if (!accepted) {
      modal_result_ = kResultNone;
      return false;
    }
  }
  if (modal_result_ == kResultNone) {
    // QDialog::Accepted becomes kResultOk, and any other requested result becomes kResultCancel.
    modal_result_ = requested_result == QDialog::Accepted ? kResultOk : kResultCancel;
  }
  return true;
}

void XForm::Closed() {
  // Keeps the form alive through OnClose and its removal from the open-forms list.
  auto self = std::static_pointer_cast<XForm>(shared_from_this());
  RunAtBoundary([&] { RaiseEvent("OnClose"); });
  auto& open = OpenForms();
  open.erase(std::remove(open.begin(), open.end(), self), open.end());
  // The message loop runs for as long as the main form: its window is gone, so is the loop.
  if (MainForm() == self) Application().Terminate();
}

void XForm::FocusMoved(QWidget* old_focus, QWidget* new_focus) {
  QWidget* window = widget();
  if (window == nullptr || new_focus == nullptr || old_focus == new_focus) return;
  // Only focus moving into this window or its descendants starts the walk.
  if (new_focus != window && !window->isAncestorOf(new_focus)) return;
  RequestFormState();
}

void XForm::RequestFormState() {
  // Disabling the focused control moves the focus, which would start the walk again.
  if (walking_) return;
  walking_ = true;
  struct Reset {
    bool& flag;
    // Clears the flag when the scope ends, however RequestStateTree returns.
    ~Reset() { flag = false; }
  } reset{walking_};
  RequestStateTree();
}

void XForm::LayoutDocked() {
  QWidget* window = widget();
  if (window == nullptr) return;
  bool client_placed = false;
  const QRect free = LayoutDockedControls(*this, window->rect(), &client_placed);
  // When no control took the client area, the MDI area takes the rectangle left over by the docked
  // controls.
  if (mdi_area_ != nullptr && !client_placed) mdi_area_->setGeometry(free);
}

XMenuBar* XForm::menu_bar() const {
  for (const auto& control : controls()) {
    // Answers the first menu bar among the form's controls, or null when there is none.
    if (auto* bar = dynamic_cast<XMenuBar*>(control.get())) return bar;
  }
  return nullptr;
}

void XForm::SetMenuBar(const std::shared_ptr<XMenuBar>& bar) {
  // Other menu bars are collected first and removed afterwards, so the list of controls is not
  // changed while it is being walked. A null `bar` removes every menu bar.
  std::vector<const XControl*> others;
  for (const auto& control : controls()) {
    if (control != bar && dynamic_cast<XMenuBar*>(control.get()) != nullptr) others.push_back(control.get());
  }
  for (const XControl* other : others) RemoveControl(other);
  if (bar) MoveControlToFront(bar.get());
  LayoutDocked();
}

std::shared_ptr<XForm> XForm::active_child() const {
  if (mdi_area_ == nullptr || mdi_area_->activeSubWindow() == nullptr) return nullptr;
  QWidget* child_window = mdi_area_->activeSubWindow()->widget();
  // Only forms in the open-forms list can be found, so a child whose form was never shown through
  // Show answers null.
  for (const auto& form : OpenForms()) {
    if (form->widget() == child_window) return form;
  }
  return nullptr;
}

std::vector<std::shared_ptr<XForm>> XForm::mdi_children() const {
  std::vector<std::shared_ptr<XForm>> children;
  if (mdi_area_ == nullptr) return children;
  for (QMdiSubWindow* sub : mdi_area_->subWindowList()) {
    QWidget* child_window = sub->widget();
    // Hidden children are skipped. The rest follow the order of the area's subWindowList.
    if (child_window == nullptr || child_window->isHidden()) continue;
    for (const auto& form : OpenForms()) {
      if (form->widget() == child_window) children.push_back(form);
    }
  }
  return children;
}

void XForm::Activate() {
  if (QMdiSubWindow* sub = subwindow(); sub != nullptr && sub->mdiArea() != nullptr) {
    sub->mdiArea()->setActiveSubWindow(sub);
  } else if (widget() != nullptr) {
    widget()->activateWindow();
  }
  // Focus is set after activation in both cases.
  if (widget() != nullptr) widget()->setFocus();
}

// The default does nothing.
void XForm::MenuHovered(XMenuItem*, XMenu*) {}

// Stored as a weak pointer. Closing the main form terminates the application in Closed.
void XForm::SetMainForm(const std::shared_ptr<XForm>& form) { MainFormSlot() = form; }

std::shared_ptr<XForm> XForm::MainForm() { return MainFormSlot().lock(); }

}  // namespace kit
