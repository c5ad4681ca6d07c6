#pragma once

#include <memory>
#include <vector>

#include <QPixmap>
#include <QPointer>
#include <QString>

#include "platform/kit/app/captions.h"
#include "platform/kit/app/picture_layout.h"
#include "platform/kit/app/x_component.h"

class QMdiArea;
class QMdiSubWindow;

namespace kit {

class XMenu;
class XMenuBar;
class XMenuItem;

// Notes the window in use when made, and Restore gives it back, so that a window that came and
// went (a modal dialog, a preview, a progress window) leaves the user in the window he was
// working in, whichever window the frame or the window system activated meanwhile.
//
// The window in use is the one holding the focus widget; when nothing has the focus (a window
// that closed a moment ago took it along, or the window system has not yet handed it back), the
// modal window that is up, else the active window, else `owner` (the new window's owner). In a
// frame it is the MDI child holding that widget, or the frame's current child. Restore makes
// that child the frame's active one again and gives the focus back to the widget that had it,
// or, when that widget is gone, to the child's own last or first control; a window without
// children is activated.
class FocusReturn {
 public:
  explicit FocusReturn(QWidget* owner = nullptr);
  void Restore() const;

 private:
  QPointer<QWidget> focus_;
  QPointer<QWidget> window_;
  QPointer<QMdiSubWindow> child_;
};

// A window of the kit: a dialog, an MDI frame (a top-level window whose client area holds MDI
// children) or an MDI child (shown maximised inside a frame). Subclasses lay themselves out in
// CreateForm, placing controls with CreateControl and absolute bounds or docking alignments.
//
// Life cycle: make the form with std::make_shared, assign events, call New, then Show or
// ShowModal. A shown non-modal form is kept alive by the kit until its window closes.
//
// Events (see event_binding.h): OnInitialize (after the layout), OnCheckState (the form's own
// enabling), OnShow (at the end of every Show, once the window is visible; errors reach the
// caller of Show), OnSize (the window's size changed), OnCloseQuery (an answer .F. refuses a
// close request), OnClose (the window closed; closing the main form ends the message loop,
// XApplication::Terminate), OnChar (nKey) for a key pressed in a dialog: 27 for Esc, 13 for
// Enter, else the typed character's code; a handler that closes the form ends the key there,
// otherwise the dialog's own handling (Esc cancels, Enter presses the default button) follows.
class XForm : public XControl {
 public:
  enum class Kind { kDialog, kMdiFrame, kMdiChild };
  // The window's frame. kSizeable is the standard resizable window; kDialog a fixed-size window
  // with a title and a close box; kNone a fixed-size window without frame or title; kSplash a
  // fixed-size pop-up without title, with a thin frame, above every other window, whose closing
  // never ends the application.
  enum class BorderStyle { kSizeable, kDialog, kNone, kSplash };

  explicit XForm(Kind kind = Kind::kDialog, std::shared_ptr<const xbase::ClassInfo> info = Class());
  ~XForm() override;
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // Builds the form: when `parent` is a control rather than a form the control's form becomes
  // the owner; the window is made, CreateForm lays it out, OnInitialize is raised and a frame gets
  // its MDI client area. requires: called once, on an object held by a std::shared_ptr.
  virtual void New(const std::shared_ptr<XControl>& parent = nullptr);
  // The layout; the default places nothing.
  virtual void CreateForm() {}

  Kind kind() const { return kind_; }
  XForm* form() override { return this; }
  bool IsContainer() const override { return true; }
  std::shared_ptr<XForm> owner() const { return owner_.lock(); }
  QMdiArea* mdi_area() const { return mdi_area_; }

  void SetCaption(const QString& caption);
  QString caption() const;
  // The size of the client area.
  void SetClientSize(int width, int height);
  // The frame (see BorderStyle). requires: the window is not shown yet (changing the frame of
  // a shown window hides it). MDI children keep the frame of their MDI window.
  void SetBorderStyle(BorderStyle style);
  BorderStyle border_style() const { return border_style_; }
  // The window's opacity, from 0 (invisible) to 1 (opaque); where the window system cannot
  // blend windows the window stays opaque.
  void SetOpacity(double opacity);
  double opacity() const { return opacity_; }
  // A picture drawn over the client area's background, under the controls (an MDI frame's
  // under its children, drawn again whenever the area's size changes). An empty pixmap removes
  // it.
  void SetBackgroundPicture(const QPixmap& picture, PictureLayout layout = PictureLayout::kStretch);
  const QPixmap& background_picture() const { return background_; }
  PictureLayout background_layout() const { return background_layout_; }

  // Shows the form without blocking: a dialog centred on its owner (on the screen without one),
  // an MDI child maximised in its owner's frame, or else in the main form's frame; a frame where
  // its geometry puts it. Then raises OnShow.
  void Show();
  // Shows the form modally, centred on its owner, and answers its modal result (ModalResult).
  // When it closes, the window in use before it (see FocusReturn) is in use again.
  int ShowModal();
  // Ends the form with `result` (its close handlers may still refuse).
  void EndModal(int result);
  int modal_result() const { return modal_result_; }

  // Asks the window to close; OnCloseQuery may refuse unless `dont_ask`. Answers true when the
  // window no longer exists or is no longer visible.
  virtual bool Close(bool dont_ask = false);

  // The enabling rule over the whole form: its own RequestState, then its controls from the
  // last to the first, containers passing the walk on. The kit runs it whenever the focus moves
  // between the form's controls and whenever one of its folder pages is shown.
  void RequestFormState();

  // Places docked controls (see XControl::Align) inside the client area; the MDI client area of
  // a frame takes what they leave, unless a client control does.
  void LayoutDocked() override;

  // The form's menu bar (the first among its controls) and its pop-up menu, or nullptr.
  XMenuBar* menu_bar() const;
  // Makes `bar` (a menu bar created on this form) the form's menu bar: any other menu bar of
  // the form goes, and `bar` is docked first, above every other top bar.
  void SetMenuBar(const std::shared_ptr<XMenuBar>& bar);
  XMenu* popup_menu() const { return popup_menu_.get(); }
  void SetPopupMenu(std::shared_ptr<XMenu> menu) { popup_menu_ = std::move(menu); }
  // The MDI child that is active in this frame, or nullptr.
  std::shared_ptr<XForm> active_child() const;
  // The MDI children open in this frame, in the frame's order; a child whose window has been
  // closed or hidden is not listed.
  std::vector<std::shared_ptr<XForm>> mdi_children() const;
  // Gives the focus to this MDI child inside its frame.
  void Activate();
  // Called while a menu of the form is open: `item` of `menu` is hovered; both are nullptr when
  // the menu closes. The default does nothing.
  virtual void MenuHovered(XMenuItem* item, XMenu* menu);

  // The application's main form, or nullptr. Held weakly.
  static void SetMainForm(const std::shared_ptr<XForm>& form);
  static std::shared_ptr<XForm> MainForm();

  // Called by the window. AcceptClose answers whether a close request goes ahead;
  // Closed runs once the window has closed.
  virtual bool AcceptClose(int requested_result);
  // The window's size changed: the docked controls are placed again and OnSize is raised.
  void Resized();
  virtual void Closed();
  // Raises OnChar with `key` (see above).
  void KeyTyped(int key);
  void FocusMoved(QWidget* old_focus, QWidget* new_focus);

 private:
  void CenterOnOwner();
  void RaiseShow();
  QMdiSubWindow* subwindow() const;

  bool HasFixedSize() const;

  Kind kind_;
  BorderStyle border_style_ = BorderStyle::kSizeable;
  double opacity_ = 1.0;
  QPixmap background_;
  PictureLayout background_layout_ = PictureLayout::kStretch;
  std::weak_ptr<XForm> owner_;
  std::shared_ptr<XMenu> popup_menu_;
  QMdiArea* mdi_area_ = nullptr;
  int modal_result_ = kResultNone;
  bool skip_query_ = false;
  bool walking_ = false;
  bool new_done_ = false;
};

}  // namespace kit
