/*
 * Tests TForm: the order of construction events, re-evaluation of the main form's bar and menu
 * after every close, menu hover messages, ignored ProcessWEB errors, and the helpers that blank
 * and disable edits at any nesting depth. MainWindow stands in for the application frame. Its
 * class info adds BarState and MenuState methods that only record their calls. The fixture clears
 * the main form after each test so none leaks into the next.
 */
#include "screen/forms/tform.h"

#include <string>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/kit/controls/x_edit.h"
#include "platform/kit/forms/x_container.h"
#include "platform/kit/forms/x_menu.h"
#include "platform/kit/forms/x_tabctrl.h"
#include "platform/xbase/error.h"
#include "support/native_block.h"
#include "support/qt_application.h"

namespace {

using kit::Handler;

using testing_support::Block;

// A main window that records its re-evaluations, as the application's frame does.
class MainWindow : public TForm {
 public:
  MainWindow() : TForm(Kind::kMdiFrame, Class()) {}
  // The class info is built once, with TForm's class as parent. It is shared by every MainWindow,
  // and each method casts `self` back to record into that instance's list.
  static std::shared_ptr<const xbase::ClassInfo> Class() {
    static const auto info = xbase::ClassBuilder<MainWindow>("MAINWINDOW", TForm::Class())
                                 .Method("BarState",
                                         [](xbase::Object& self, std::span<const xbase::Value>) {
                                           static_cast<MainWindow&>(self).calls.push_back("BarState");
                                           return xbase::Value();
                                         })
                                 .Method("MenuState",
                                         [](xbase::Object& self, std::span<const xbase::Value>) {
                                           static_cast<MainWindow&>(self).calls.push_back("MenuState");
                                           return xbase::Value();
                                         })
                                 .Build();
    return info;
  }
  std::vector<std::string> calls;
};

// Edits inside a group box on a folder page, one directly on the form, and a check box.
class EditsForm : public TForm {
 public:
  // Creates one edit under a tab control, tab page and group box, another edit directly on the
  // form, and a check box. The tests then reach edits at both depths.
  void CreateForm() override {
    auto folder = kit::CreateControl<kit::XTabCtrl>(*this);
    auto page = kit::CreateControl<kit::XTabItem>(*folder);
    auto box = kit::CreateControl<kit::XGroupBox>(*page);
    nested = kit::CreateControl<kit::XEdit>(*box);
    direct = kit::CreateControl<kit::XEdit>(*this);
    check = kit::CreateControl<kit::XCheckBox>(*this);
  }
  std::shared_ptr<kit::XEdit> nested, direct;
  std::shared_ptr<kit::XCheckBox> check;
};

class TFormTest : public ::testing::Test {
 protected:
  void TearDown() override { kit::XForm::SetMainForm(nullptr); }
  testing_support::QtApplication app_;
};

TEST_F(TFormTest, ConstructionEventsComeAfterTheLayoutInOrderWithTheParent) {
  auto owner = std::make_shared<TForm>();
  owner->New();
  auto form = std::make_shared<TForm>();
  std::vector<std::string> order;
  for (const char* event : {"OnInitialize", "OnPostNew", "OnPostInitialize"}) {
    // The event name is captured by value so each handler records its own name. The first argument
    // must be the form itself, and a second one equal to the owner adds "(owner)".
    form->SetEvent(event, Handler::Block(Block([&, event](std::span<const xbase::Value> args) {
                     std::string entry = event;
                     if (args.size() == 2 && args[1].is_object() && &args[1].object() == owner.get()) entry += "(owner)";
                     EXPECT_EQ(&args[0].object(), form.get());
                     order.push_back(entry);
                     return xbase::Value();
                   })));
  }
  form->New(owner);
  // OnInitialize runs without the owner, and the two later events receive it.
  EXPECT_EQ(order, (std::vector<std::string>{"OnInitialize", "OnPostNew(owner)", "OnPostInitialize(owner)"}));
}

TEST_F(TFormTest, EveryCloseMakesTheMainFormReevaluateBarThenMenu) {
  auto main_window = std::make_shared<MainWindow>();
  main_window->New();
  kit::XForm::SetMainForm(main_window);

  auto dialog = std::make_shared<TForm>();
  dialog->New(main_window);
  dialog->Show();
  EXPECT_TRUE(dialog->Close());
  // Closing calls BarState and then MenuState on the main form, in that order.
  EXPECT_EQ(main_window->calls, (std::vector<std::string>{"BarState", "MenuState"}));

  // A refused close re-evaluates too.
  main_window->calls.clear();
  dialog->Show();
  dialog->SetEvent("OnCloseQuery", Handler::Block(Block([](auto) { return xbase::Value::Logical(false); })));
  // A close refused by OnCloseQuery still triggers both calls.
  EXPECT_FALSE(dialog->Close());
  EXPECT_EQ(main_window->calls, (std::vector<std::string>{"BarState", "MenuState"}));

  // Esc in a modal dialog does not come through Close, and still re-evaluates once.
  main_window->calls.clear();
  // An empty Handler removes the refusing OnCloseQuery, so Esc can close the dialog.
  dialog->SetEvent("OnCloseQuery", Handler());
  // A zero-delay timer fires only once ShowModal's event loop is running, so the Esc key reaches
  // the open modal dialog.
  QTimer::singleShot(0, dialog->widget(), [dialog] {
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dialog->widget(), &escape);
  });
  EXPECT_EQ(dialog->ShowModal(), kit::kResultCancel);
  EXPECT_EQ(main_window->calls, (std::vector<std::string>{"BarState", "MenuState"}));
}

TEST_F(TFormTest, ClosingWithoutAUsableMainFormClosesNormally) {
  auto dialog = std::make_shared<TForm>();
  dialog->New();
  dialog->Show();
  EXPECT_TRUE(dialog->Close());  // no main form yet

  // A frame form of plain TForm class has no BarState method. Closing must still succeed.
  auto plain_main = std::make_shared<TForm>(kit::XForm::Kind::kMdiFrame);  // lacks BarState
  plain_main->New();
  kit::XForm::SetMainForm(plain_main);
  dialog->Show();
  EXPECT_TRUE(dialog->Close());
}

TEST_F(TFormTest, MenuHoverRaisesOnMenuSelectWithTheItemsMessage) {
  auto form = std::make_shared<TForm>();
  form->New();
  auto bar = kit::CreateControl<kit::XMenuBar>(*form);
  auto menu = bar->AddMenu(QStringLiteral("&Archivo"));
  auto item = std::make_shared<kit::XMenuItem>();
  item->Create(*menu, QStringLiteral("&Guardar"));
  item->set_message(QStringLiteral("Guarda el registro"));

  // Called directly with no OnMenuSelect handler, the message returns 0.
  EXPECT_EQ(form->WMMenuSelect(item->id(), menu.get()), 0);  // no handler: nothing happens

  std::vector<std::string> seen;
  form->SetEvent("OnMenuSelect", Handler::Block(Block([&](std::span<const xbase::Value> args) {
                   // The fourth argument carries the item's message text. Anything else is
                   // recorded as "(nil)".
                   seen.push_back(args.size() > 3 && args[3].is_text() ? args[3].text() : "(nil)");
                   return xbase::Value();
                 })));
  emit menu->qmenu()->hovered(item->action());
  // Hiding the menu raises OnMenuSelect again, without a text message.
  emit menu->qmenu()->aboutToHide();
  EXPECT_EQ(seen, (std::vector<std::string>{"Guarda el registro", "(nil)"}));
}

TEST_F(TFormTest, ProcessWEBErrorsAreIgnored) {
  auto form = std::make_shared<TForm>();
  form->New();
  int calls = 0;
  form->SetEvent("ProcessWEB", Handler::Block(Block([&](std::span<const xbase::Value>) -> xbase::Value {
                   ++calls;
                   xbase::Raise(xbase::ErrorCode::kOpen, "Open error", "WEB.DBF");
                 })));
  // The raised error is not passed on, but the handler still ran exactly once.
  EXPECT_NO_THROW(form->RaiseProcessWEB());
  EXPECT_EQ(calls, 1);
}

TEST_F(TFormTest, BlankAndDisableEditsReachEditsInsideBoxesOnPages) {
  auto form = std::make_shared<EditsForm>();
  form->New();
  form->nested->SetText(QStringLiteral("uno"));
  form->direct->SetText(QStringLiteral("dos"));
  form->check->SetChecked(true);

  form->Blank();
  EXPECT_EQ(form->nested->text(), QString());
  EXPECT_EQ(form->direct->text(), QString());
  // Blank clears edits only. The check box keeps its state.
  EXPECT_TRUE(form->check->checked());

  form->DisableEdits();
  EXPECT_FALSE(form->nested->enabled());
  EXPECT_FALSE(form->direct->enabled());
  // DisableEdits leaves non-edit controls enabled. ComponentsDisable and ComponentsEnable, below,
  // reach them.
  EXPECT_TRUE(form->check->enabled());

  form->ComponentsDisable();
  EXPECT_FALSE(form->check->enabled());
  form->ComponentsEnable();
  EXPECT_TRUE(form->check->enabled());
}

}  // namespace
