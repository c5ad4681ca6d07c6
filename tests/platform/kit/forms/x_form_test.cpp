/*
 * Tests XForm, the kit's window, mostly through SampleForm. NewForm hooks OnInitialize before New,
 * so a test can see CreateForm run first. The tests cover how dialogs find their owner and centre
 * on it, modal results, close queries, and the OnCheckState walk that runs on focus moves, page
 * changes and menu openings. Further tests cover MDI children and focus returning to them,
 * docking, captions, menu bars, border styles, opacity, OnChar and frame pictures. Several tests
 * need the window shown and active, and some act through QTimer::singleShot(0, ...) so the action
 * runs inside the loop that ShowModal starts.
 */
#include "platform/kit/forms/x_form.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/kit/app/captions.h"
#include "platform/kit/controls/x_button.h"
#include "platform/kit/controls/x_edit.h"
#include "platform/kit/forms/x_container.h"
#include "platform/kit/forms/x_menu.h"
#include "platform/kit/forms/x_tabctrl.h"
#include "platform/kit/print/progress_window.h"
#include "support/native_block.h"
#include "support/qt_application.h"

namespace kit {
namespace {

using testing_support::Block;

// A dialog with two edits on the first page of a folder, a check box on the second, and OK and
// Cancel buttons. Every control's OnCheckState records its name in `walk` and answers `allow`.
class SampleForm : public XForm {
 public:
  // Built as a dialog, so it can end with a modal result.
  SampleForm() : XForm(Kind::kDialog) {}
  // Called by New. It creates the pages inside the folder, the edits on the first page, the check
  // box on the second and the buttons on the form, in this order, which is the order the walk test
  // depends on. "CreateForm" is recorded only after every control exists.
  void CreateForm() override {
    SetCaption(QStringLiteral("Muestra"));
    SetClientSize(320, 200);
    folder = CreateControl<XTabCtrl>(*this);
    folder->SetBounds(8, 8, 304, 140);
    first_page = CreateControl<XTabItem>(*folder);
    first_page->SetText(QStringLiteral("General"));
    second_page = CreateControl<XTabItem>(*folder);
    second_page->SetText(QStringLiteral("Otros"));
    name = CreateControl<XEdit>(*first_page);
    name->SetBounds(8, 8, 200, 22);
    code = CreateControl<XEdit>(*first_page);
    code->SetBounds(8, 40, 200, 22);
    active = CreateControl<XCheckBox>(*second_page);
    ok = CreateControl<XButton>(*this);
    ok->SetText(StandardCaption(Caption::kOk));
    // This is the result ShowModal returns when the button is clicked.
    ok->set_modal_result(kResultOk);
    ok->SetBounds(150, 160, 75, 25);
    cancel = CreateControl<XButton>(*this);
    cancel->SetText(StandardCaption(Caption::kCancel));
    cancel->set_modal_result(kResultCancel);
    cancel->SetBounds(235, 160, 75, 25);
    order.push_back("CreateForm");
  }
  // Replaces the component's OnCheckState handler. The handler reads allow at each call, so
  // changing allow later changes what the walk is told.
  void Record(const std::shared_ptr<XComponent>& component, const std::string& label) {
    component->SetEvent("OnCheckState", Handler::Block(Block([this, label](std::span<const xbase::Value>) {
                          walk.push_back(label);
                          return xbase::Value::Logical(allow);
                        })));
  }

  std::shared_ptr<XTabCtrl> folder;
  std::shared_ptr<XTabItem> first_page, second_page;
  std::shared_ptr<XEdit> name, code;
  std::shared_ptr<XCheckBox> active;
  std::shared_ptr<XButton> ok, cancel;
  std::vector<std::string> order;
  std::vector<std::string> walk;
  bool allow = true;
};

class XFormTest : public ::testing::Test {
 protected:
  // OnInitialize is hooked before New, which runs CreateForm and then raises OnInitialize, giving
  // the order the first test expects.
  std::shared_ptr<SampleForm> NewForm() {
    auto form = std::make_shared<SampleForm>();
    form->SetEvent("OnInitialize", Handler::Block(Block([form = form.get()](std::span<const xbase::Value>) {
                     form->order.push_back("OnInitialize");
                     return xbase::Value();
                   })));
    form->New();
    return form;
  }
  // The focus tests need the form shown and active, so that their setFocus calls actually move the
  // focus and start the walk.
  static void Activate(XForm& form) {
    form.Show();
    QApplication::setActiveWindow(form.widget());
  }
  testing_support::QtApplication app_;
};

TEST_F(XFormTest, LayoutRunsBeforeOnInitializeAndAControlsFormBecomesTheOwner) {
  auto owner = NewForm();
  EXPECT_EQ(owner->order, (std::vector<std::string>{"CreateForm", "OnInitialize"}));

  auto dialog = std::make_shared<XForm>();
  dialog->New(owner->name);  // opened from an edit: the edit's form owns the dialog
  EXPECT_EQ(dialog->owner(), owner);
}

TEST_F(XFormTest, ModalResultIsTheButtonsOrCancelForEsc) {
  auto form = NewForm();
  // The timer fires inside ShowModal's loop, and clicking OK ends the loop with OK's result and
  // hides the form.
  QTimer::singleShot(0, form->ok->widget(), [form] { form->ok->Click(); });
  EXPECT_EQ(form->ShowModal(), kResultOk);
  EXPECT_FALSE(form->widget()->isVisible());

  // Esc sent to the form, with no button involved, ends ShowModal with kResultCancel.
  QTimer::singleShot(0, form->widget(), [form] {
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(form->widget(), &escape);
  });
  EXPECT_EQ(form->ShowModal(), kResultCancel);
}

TEST_F(XFormTest, DialogOpensCentredOnItsOwner) {
  auto owner = NewForm();
  owner->widget()->setGeometry(100, 80, 700, 500);
  owner->Show();
  auto dialog = std::make_shared<XForm>();
  dialog->New(owner);
  dialog->SetClientSize(200, 100);
  dialog->Show();
  // The offset between the centres of the two frames, which is zero when the dialog is centred on
  // its owner.
  QPoint offset = dialog->widget()->frameGeometry().center() - owner->widget()->frameGeometry().center();
  // The frame's margins are known only once the window shows: allow them on both axes.
  EXPECT_LE(std::abs(offset.x()), 2);
  EXPECT_LE(std::abs(offset.y()), 2);
  // Close(true) closes without asking.
  dialog->Close(true);
  owner->Close(true);
}

TEST_F(XFormTest, CloseQueryCanRefuseAndDontAskSkipsIt) {
  auto form = NewForm();
  bool may_close = false;
  int closed_events = 0;
  form->SetEvent("OnCloseQuery", Handler::Block(Block([&](std::span<const xbase::Value>) {
                   return xbase::Value::Logical(may_close);
                 })));
  form->SetEvent("OnClose", Handler::Block(Block([&](std::span<const xbase::Value>) {
                   ++closed_events;
                   return xbase::Value();
                 })));
  form->Show();
  // OnCloseQuery answers false, so Close fails, the window stays open and OnClose is not raised.
  EXPECT_FALSE(form->Close());
  EXPECT_TRUE(form->widget()->isVisible());
  EXPECT_EQ(closed_events, 0);

  // dont_ask skips OnCloseQuery but still raises OnClose.
  EXPECT_TRUE(form->Close(/*dont_ask=*/true));
  EXPECT_EQ(closed_events, 1);

  // The form is shown again, and now that the query answers true an ordinary Close succeeds.
  form->Show();
  may_close = true;
  EXPECT_TRUE(form->Close());
  EXPECT_EQ(closed_events, 2);
}

TEST_F(XFormTest, FocusMoveWalksTheFormThenItsControlsLastToFirst) {
  auto form = NewForm();
  // The form itself and every control get a recording handler.
  form->Record(form, "form");
  form->Record(form->folder, "folder");
  form->Record(form->first_page, "general");
  form->Record(form->second_page, "otros");
  form->Record(form->name, "name");
  form->Record(form->code, "code");
  form->Record(form->active, "active");
  form->Record(form->ok, "ok");
  form->Record(form->cancel, "cancel");
  Activate(*form);
  // The first focus move happens while allow is true, and its walk is discarded so that only the
  // next walk is checked.
  form->name->widget()->setFocus();
  form->walk.clear();

  // From here every handler answers false, and a control answered false is disabled, as OK shows
  // below.
  form->allow = false;
  form->code->widget()->setFocus();

  // The form comes first, then its controls from last to first, each parent before its own
  // children. So after cancel, ok and folder come the folder's pages in reverse order, each
  // followed by its controls, with code before name.
  EXPECT_EQ(form->walk, (std::vector<std::string>{"form", "cancel", "ok", "folder", "otros", "active", "general",
                                                  "code", "name"}));
  // OK was answered false, so it is disabled.
  EXPECT_FALSE(form->ok->widget()->isEnabled());
  form->Close(true);
}

TEST_F(XFormTest, ShowingAFolderPageReevaluatesTheForm) {
  auto form = NewForm();
  form->Record(form->ok, "ok");
  Activate(*form);
  form->allow = false;
  // Changing the page runs the walk, and each time OK follows the handler's answer.
  form->folder->SetCurrentIndex(1);
  EXPECT_FALSE(form->ok->widget()->isEnabled());
  form->allow = true;
  form->folder->SetCurrentIndex(0);
  EXPECT_TRUE(form->ok->widget()->isEnabled());
  form->Close(true);
}

TEST_F(XFormTest, DisablingTheFocusedControlMovesTheFocusOn) {
  auto form = NewForm();
  Activate(*form);
  // code is always refused.
  form->code->SetEvent("OnCheckState", Handler::Block(Block([](std::span<const xbase::Value>) {
                         return xbase::Value::Logical(false);
                       })));
  form->code->widget()->setFocus();  // the walk disables the edit that just took the focus

  // The focus moves on to another widget in the same window rather than to nothing.
  EXPECT_FALSE(form->code->widget()->isEnabled());
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  EXPECT_NE(QApplication::focusWidget(), form->code->widget());
  EXPECT_EQ(QApplication::focusWidget()->window(), form->widget());
  form->Close(true);
}

TEST_F(XFormTest, OpeningAMenuReevaluatesItsItemsAndSubmenus) {
  auto form = NewForm();
  auto bar = CreateControl<XMenuBar>(*form);
  auto file_menu = bar->AddMenu(QStringLiteral("&Archivo"));
  auto save = std::make_shared<XMenuItem>();
  save->Create(*file_menu, QStringLiteral("&Guardar"));
  auto more = std::make_shared<XMenuItem>();
  more->Create(*file_menu, QStringLiteral("Más"));
  auto nested = std::make_shared<XMenuItem>();
  nested->Create(more->submenu(), QStringLiteral("Exportar"));
  bool allow = false;
  auto rule = Handler::Block(Block([&](std::span<const xbase::Value>) { return xbase::Value::Logical(allow); }));
  save->SetEvent("OnCheckState", rule);
  nested->SetEvent("OnCheckState", rule);
  Activate(*form);

  // Opening the menu runs OnCheckState for its items and for the items of their submenus. Más has
  // no handler of its own and stays enabled.
  file_menu->qmenu()->popup(form->widget()->mapToGlobal(QPoint(0, 0)));
  EXPECT_FALSE(save->action()->isEnabled());
  EXPECT_FALSE(nested->action()->isEnabled());
  EXPECT_TRUE(more->action()->isEnabled());
  // The menu is hidden so that the next popup opens it again.
  file_menu->qmenu()->hide();

  allow = true;
  // The same popup with allow true enables both items.
  file_menu->qmenu()->popup(form->widget()->mapToGlobal(QPoint(0, 0)));
  EXPECT_TRUE(save->action()->isEnabled());
  EXPECT_TRUE(nested->action()->isEnabled());
  file_menu->qmenu()->hide();
  form->Close(true);
}

TEST_F(XFormTest, MdiChildOpensMaximisedInsideItsFrame) {
  auto frame = std::make_shared<XForm>(XForm::Kind::kMdiFrame);
  frame->New();
  frame->SetClientSize(800, 600);
  frame->Show();
  auto child = std::make_shared<XForm>(XForm::Kind::kMdiChild);
  child->New(frame);
  // A child created with the frame as its owner is placed in the frame's QMdiArea.
  child->Show();

  ASSERT_NE(frame->mdi_area(), nullptr);
  ASSERT_EQ(frame->mdi_area()->subWindowList().size(), 1);
  QMdiSubWindow* sub = frame->mdi_area()->subWindowList().first();
  EXPECT_EQ(sub->widget(), child->widget());
  // The child's sub-window is the only one, and it opens maximised.
  EXPECT_TRUE(sub->isMaximized());

  // Esc in an edit of the child, or on the child itself, leaves the window open.
  int closes = 0;
  child->SetEvent("OnClose", Handler::Block(Block([&](std::span<const xbase::Value>) {
                    ++closes;
                    return xbase::Value();
                  })));
  // Esc is sent first to an edit of the child and then to the child itself.
  auto edit = CreateControl<XEdit>(*child);
  for (QWidget* target : {edit->widget(), child->widget()}) {
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(target, &escape);
  }
  // Lets any queued close run before the closes are counted.
  QApplication::processEvents();
  EXPECT_EQ(closes, 0);
  EXPECT_TRUE(child->widget()->isVisible());

  // An explicit Close still raises OnClose, once.
  EXPECT_TRUE(child->Close());
  EXPECT_EQ(closes, 1);
  frame->Close(true);
}

// A modal dialog or a progress window opened from one MDI child gives the focus back to that
// child and its control when it closes, whichever child the frame activated meanwhile; also when
// nothing had the focus as it opened (a window that closed a moment before took it along): the
// frame's current child is the one in use.
TEST_F(XFormTest, AWindowThatCameAndWentGivesTheFocusBackToTheChildInUse) {
  auto frame = std::make_shared<XForm>(XForm::Kind::kMdiFrame);
  frame->New();
  frame->SetClientSize(800, 600);
  frame->Show();
  QApplication::setActiveWindow(frame->widget());
  // Two children with one edit each; children[1] is shown last.
  std::vector<std::shared_ptr<XForm>> children;
  std::vector<std::shared_ptr<XEdit>> edits;
  for (int i = 0; i < 2; ++i) {
    auto child = std::make_shared<XForm>(XForm::Kind::kMdiChild);
    child->New(frame);
    edits.push_back(CreateControl<XEdit>(*child));
    child->Show();
    children.push_back(child);
  }
  // The frame makes another child active while the window shows.
  auto activate_first = [&] { frame->mdi_area()->setActiveSubWindow(frame->mdi_area()->subWindowList().first()); };
  const struct {
    const char* name;
    std::function<void()> come_and_go;
  } cases[] = {
      {"modal dialog",
       [&] {
         auto dialog = std::make_shared<XForm>();
         dialog->New(frame);
         // Runs inside the dialog's modal loop: it switches the active child and then ends the
         // dialog.
         QTimer::singleShot(0, dialog->widget(), [&, dialog] {
           activate_first();
           dialog->EndModal(kResultCancel);
         });
         dialog->ShowModal();
       }},
      {"progress window",
       [&] {
         ProgressWindow progress(frame, QStringLiteral("Fondo Fijo"), QStringLiteral("XA_BMP_PDF32"),
                                 QStringLiteral("Consulta"), ProgressWindow::StandardTexts());
         progress.Show();
         // While the progress window is showing, the first child is made active.
         activate_first();
         progress.Close();
       }},
  };
  // Each case runs twice: once with edits[1] focused and once with that focus cleared before the
  // window opens.
  for (bool focus_gone : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (focus_gone ? ", nothing focused" : ""));
      // Each round starts with the second child active and its edit focused, and checks both
      // before the window comes.
      children[1]->Activate();
      edits[1]->widget()->setFocus();
      ASSERT_EQ(frame->active_child(), children[1]);
      ASSERT_EQ(QApplication::focusWidget(), edits[1]->widget());
      if (focus_gone) edits[1]->widget()->clearFocus();
      c.come_and_go();
      // Lets queued activation and focus events settle before the checks.
      QApplication::processEvents();
      // Once the window is gone, the second child is active again and its edit has the focus, even
      // though the first child was activated meanwhile.
      EXPECT_EQ(frame->active_child(), children[1]);
      EXPECT_EQ(QApplication::focusWidget(), edits[1]->widget());
    }
  }
  frame->Close(true);
}

TEST_F(XFormTest, DockedControlsFollowTheirContainerRightSideAndInsidePanels) {
  auto form = std::make_shared<XForm>();
  form->New();
  form->SetClientSize(600, 400);
  auto top = CreateControl<XPanel>(*form);
  // A top-docked panel keeps its height of 30 and takes the container's width, so the 10 given
  // here has no effect.
  top->SetBounds(0, 0, 10, 30);
  top->set_align(XControl::Align::kTop);
  auto right = CreateControl<XPanel>(*form);
  // A right-docked panel keeps its width of 120 and takes the height left below the top panel.
  right->SetBounds(0, 0, 120, 10);
  right->set_align(XControl::Align::kRight);
  auto body = CreateControl<XGroupBox>(*form);
  // The group box takes whatever the top and right panels leave.
  body->set_align(XControl::Align::kClient);
  auto inner_left = CreateControl<XPanel>(*body);
  inner_left->SetBounds(0, 0, 50, 10);
  inner_left->set_align(XControl::Align::kLeft);
  auto inner_client = CreateControl<XPanel>(*body);
  inner_client->set_align(XControl::Align::kClient);
  form->Show();

  // Sizes are checked at two widths to show the layout follows a resize. At a width of 600, the
  // top panel is 600 by 30 and the right panel starts at x 480, 120 wide and 400 − 30 = 370 high.
  // The body is 480 wide beside it.
  for (int width : {600, 900}) {
    SCOPED_TRACE(width);
    form->SetClientSize(width, 400);
    QApplication::processEvents();
    EXPECT_EQ(top->widget()->geometry(), QRect(0, 0, width, 30));
    EXPECT_EQ(right->widget()->geometry(), QRect(width - 120, 30, 120, 370));
    EXPECT_EQ(body->widget()->geometry(), QRect(0, 30, width - 120, 370));
    // Inside the group box, within its frame.
    const QRect left_box = inner_left->widget()->geometry();
    const QRect client_box = inner_client->widget()->geometry();
    EXPECT_EQ(left_box.width(), 50);
    // Inside the group box, the panels start below its top edge, within its frame.
    EXPECT_GT(left_box.top(), 0);
    // QRect::right is the last pixel column, so the client panel starts one column after the left
    // panel ends.
    EXPECT_EQ(client_box.left(), left_box.right() + 1);
    EXPECT_EQ(client_box.top(), left_box.top());
    // The client panel ends inside the group box, leaving room for the box's frame.
    EXPECT_LT(client_box.right(), width - 120 - 1);
    EXPECT_GT(client_box.width(), width - 120 - 50 - 20);
  }
  form->Close(true);
}

TEST(CaptionsTest, StandardCaptionsFollowTheLocaleWithEnglishAsFallback) {
  // With Spanish for Mexico, the captions come in Spanish, each with & before its access letter.
  const QLocale spanish(QLocale::Spanish, QLocale::Mexico);
  EXPECT_EQ(StandardCaption(Caption::kOk, spanish), QStringLiteral("&Aceptar"));
  EXPECT_EQ(StandardCaption(Caption::kCancel, spanish), QStringLiteral("&Cancelar"));
  EXPECT_EQ(StandardCaption(Caption::kWarning, spanish), QString::fromUtf8("¡ATENCIÓN!"));
  const QLocale german(QLocale::German, QLocale::Germany);
  // For German the English captions are given.
  EXPECT_EQ(StandardCaption(Caption::kOk, german), QStringLiteral("&OK"));
  EXPECT_EQ(StandardCaption(Caption::kCancel, german), QStringLiteral("&Cancel"));
}

TEST_F(XFormTest, AMenuBarListsItsDropDownsAndCommandsAndANewBarReplacesIt) {
  auto form = NewForm();
  // A first bar with one menu, which SetMenuBar later replaces.
  auto first = CreateControl<XMenuBar>(*form);
  first->AddMenu(QStringLiteral("&Viejo"));
  auto panel = CreateControl<XPanel>(*form);
  panel->set_align(XControl::Align::kTop);
  panel->SetBounds(0, 0, 100, 30);
  // Items are listed in the order they are added: first the command Salir, then the drop-down
  // Archivo.
  auto bar = CreateControl<XMenuBar>(*form);
  auto exit = std::make_shared<XMenuItem>();
  exit->Create(*bar, QStringLiteral("&Salir"));
  auto file_menu = bar->AddMenu(QStringLiteral("&Archivo"));
  int clicks = 0;
  exit->SetEvent("OnClick", Handler::Block(Block([&](std::span<const xbase::Value>) {
                   ++clicks;
                   return xbase::Value();
                 })));
  // SetMenuBar replaces the first bar, and the count below shows that only one bar remains among
  // the controls, placed first.
  form->SetMenuBar(bar);
  Activate(*form);

  EXPECT_EQ(form->menu_bar(), bar.get());
  EXPECT_EQ(form->controls().front(), bar);
  EXPECT_EQ(std::count_if(form->controls().begin(), form->controls().end(),
                          [](const auto& control) { return dynamic_cast<XMenuBar*>(control.get()) != nullptr; }),
            1);
  ASSERT_EQ(bar->items().size(), 2u);
  EXPECT_EQ(bar->items()[0]->text(), QStringLiteral("&Salir"));
  EXPECT_FALSE(bar->items()[0]->has_submenu());
  EXPECT_TRUE(bar->items()[1]->has_submenu());
  EXPECT_EQ(&bar->items()[1]->submenu(), file_menu.get());
  // The bar sits above the top-aligned panel, even though it was created after it.
  EXPECT_LE(bar->widget()->geometry().bottom(), panel->widget()->geometry().top());
  // Triggering the command's action raises its OnClick.
  bar->items()[0]->action()->trigger();
  EXPECT_EQ(clicks, 1);
  form->Close(true);
}

}  // namespace
}  // namespace kit

namespace kit {
namespace {

TEST_F(XFormTest, BorderStylesSetTheFrameAndOnlyTheSizeableOneResizes) {
  struct Case {
    const char* name;
    XForm::BorderStyle style;
    // Each flag gives what the style should produce: frameless, stays on top, splash window type,
    // fixed size (minimum equal to maximum), and ends the application when closed.
    bool frameless, on_top, splash, fixed, quits;
  } cases[] = {
      {"sizeable", XForm::BorderStyle::kSizeable, false, false, false, false, true},
      {"dialog", XForm::BorderStyle::kDialog, false, false, false, true, true},
      {"none", XForm::BorderStyle::kNone, true, false, false, true, true},
      {"splash", XForm::BorderStyle::kSplash, true, true, true, true, false},
  };
  for (const Case& c : cases) {
    auto form = std::make_shared<XForm>();
    form->New();
    // The style is set before the client size, and the client size still applies to every style,
    // fixed or not.
    form->SetBorderStyle(c.style);
    form->SetClientSize(300, 200);
    QWidget* window = form->widget();
    Qt::WindowFlags flags = window->windowFlags();
    EXPECT_EQ(flags.testFlag(Qt::FramelessWindowHint), c.frameless) << c.name;
    EXPECT_EQ(flags.testFlag(Qt::WindowStaysOnTopHint), c.on_top) << c.name;
    EXPECT_EQ(window->windowType() == Qt::SplashScreen, c.splash) << c.name;
    EXPECT_EQ(window->minimumSize() == window->maximumSize(), c.fixed) << c.name;
    // Only the splash style does not end the application when it closes.
    EXPECT_EQ(window->testAttribute(Qt::WA_QuitOnClose), c.quits) << c.name;
    EXPECT_EQ(window->size(), QSize(300, 200)) << c.name;
  }
}

TEST_F(XFormTest, OpacityIsKeptWithinZeroAndOne) {
  auto form = NewForm();
  // The value is kept exactly, while the window's own opacity is checked to within 0.01.
  form->SetOpacity(164 / 255.0);
  EXPECT_NEAR(form->opacity(), 164 / 255.0, 1e-9);
  EXPECT_NEAR(form->widget()->windowOpacity(), 164 / 255.0, 0.01);
  // Values out of range are clamped, so 2 becomes 1.
  form->SetOpacity(2);
  EXPECT_EQ(form->opacity(), 1.0);
}

TEST_F(XFormTest, OnCharSeesTheKeyAndAHandlerThatClosesEndsIt) {
  auto form = NewForm();
  std::vector<int> keys;
  int closed_events = 0;
  form->SetEvent("OnChar", Handler::Block(Block([&](std::span<const xbase::Value> args) {
                   // args[1] carries the key as a number: 'a' arrives as 97 and Esc as 27.
                   int key = static_cast<int>(args[1].number());
                   keys.push_back(key);
                   // The handler closes the form from inside itself, without asking.
                   if (key == 27) form->Close(true);
                   return xbase::Value();
                 })));
  form->SetEvent("OnClose", Handler::Block(Block([&](std::span<const xbase::Value>) {
                   ++closed_events;
                   return xbase::Value();
                 })));
  form->Show();
  QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  QApplication::sendEvent(form->widget(), &letter);
  EXPECT_TRUE(form->widget()->isVisible());
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(form->widget(), &escape);
  // The Esc press reaches OnChar, whose Close ends the form, and OnClose is raised once.
  EXPECT_FALSE(form->widget()->isVisible());
  EXPECT_EQ(keys, (std::vector<int>{'a', 27}));
  EXPECT_EQ(closed_events, 1);
}

TEST_F(XFormTest, AFramesPictureFillsItsClientAreaAndFollowsItsSize) {
  auto frame = std::make_shared<XForm>(XForm::Kind::kMdiFrame);
  frame->New();
  frame->widget()->resize(300, 200);
  frame->Show();
  QPixmap red(10, 10);
  red.fill(Qt::red);
  // Stretched, the 10 by 10 red picture fills the frame's MDI area, and the texture is rebuilt at
  // the new size when the frame is resized.
  frame->SetBackgroundPicture(red, PictureLayout::kStretch);
  QMdiArea& area = *frame->mdi_area();
  EXPECT_EQ(area.background().texture().size(), area.size());
  EXPECT_EQ(area.background().texture().toImage().pixelColor(area.width() - 5, area.height() - 5), QColor(Qt::red));
  frame->widget()->resize(400, 260);
  EXPECT_EQ(area.background().texture().size(), area.size());

  // Centred, the picture leaves the centre pixel red and the corner at (2, 2) showing the
  // background.
  frame->SetBackgroundPicture(red, PictureLayout::kCenter);
  const QImage centred = area.background().texture().toImage();
  EXPECT_EQ(centred.pixelColor(area.width() / 2, area.height() / 2), QColor(Qt::red));
  EXPECT_NE(centred.pixelColor(2, 2), QColor(Qt::red));
  frame->Close(true);
}

}  // namespace
}  // namespace kit
