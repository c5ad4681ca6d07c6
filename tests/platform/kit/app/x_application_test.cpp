/*
 * Checks the application object's run loop and its Enter-key handling. Run returns at once after
 * Terminate, and it ends when the main form closes. With use-return on, Enter moves the focus to
 * another control unless the form has a default button or the focus is in a multi-line edit.
 * ResetApplication runs before and after each test so settings such as use-return do not carry
 * over.
 */
#include "platform/kit/app/x_application.h"

#include <memory>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/kit/controls/x_button.h"
#include "platform/kit/controls/x_edit.h"
#include "platform/kit/forms/x_form.h"
#include "support/qt_application.h"

namespace kit {
namespace {

class XApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetApplication(); }
  void TearDown() override { ResetApplication(); }
  testing_support::QtApplication app_;
};

TEST_F(XApplicationTest, TerminateBeforeRunMakesRunReturnAtOnce) {
  Application().Terminate();
  EXPECT_EQ(Application().Run(), 0);
}

TEST_F(XApplicationTest, RunEndsWhenTheMainFormCloses) {
  auto frame = std::make_shared<XForm>(XForm::Kind::kMdiFrame);
  frame->New();
  XForm::SetMainForm(frame);
  frame->Show();
  // A zero-delay timer fires only once Run has started the event loop, so the close happens inside
  // Run.
  QTimer::singleShot(0, [&] { frame->Close(); });
  EXPECT_EQ(Application().Run(), 0);
  EXPECT_TRUE(Application().terminated());
  // Clears the main form so it does not outlive the test.
  XForm::SetMainForm(nullptr);
}

// Two edits, a memo and, when asked, an OK button that is the default.
class EnterForm : public XForm {
 public:
  explicit EnterForm(bool with_default) : with_default_(with_default) {}
  void CreateForm() override {
    first = CreateControl<XEdit>(*this);
    first->SetBounds(8, 8, 100, 22);
    second = CreateControl<XEdit>(*this);
    second->SetBounds(8, 40, 100, 22);
    memo = std::make_shared<XEdit>();
    memo->set_multi_line(true);
    memo->Create(*this);
    memo->SetBounds(8, 70, 100, 60);
    if (with_default_) {
      ok = CreateControl<XButton>(*this);
      ok->SetBounds(8, 140, 75, 25);
      ok->SetDefault(true);
    }
  }
  bool with_default_;
  std::shared_ptr<XEdit> first, second, memo;
  std::shared_ptr<XButton> ok;
};

void PressEnter(QWidget* target) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  // sendEvent delivers the key at once, so the caller can check the focus on its next line.
  QApplication::sendEvent(target, &press);
}

TEST_F(XApplicationTest, UseReturnMovesTheFocusUnlessADefaultButtonOrAMemoTakesEnter) {
  struct Case {
    bool use_return;
    bool with_default;
    bool in_memo;
    bool moves;
  };
  // The focus moves only in the first row: use-return on, no default button and not in the memo.
  const Case cases[] = {
      {true, false, false, true},
      {false, false, false, false},
      {true, true, false, false},
      {true, false, true, false},
  };
  for (const Case& c : cases) {
    Application().SetUseReturn(c.use_return);
    auto form = std::make_shared<EnterForm>(c.with_default);
    form->New();
    form->Show();
    // The window is made active so that setFocus takes effect.
    QApplication::setActiveWindow(form->widget());
    QWidget* start = c.in_memo ? form->memo->widget() : form->first->widget();
    start->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), start);
    PressEnter(start);
    EXPECT_EQ(QApplication::focusWidget() != start, c.moves)
        << "use_return " << c.use_return << " default " << c.with_default << " memo " << c.in_memo;
    form->Close(true);
  }
}

}  // namespace
}  // namespace kit
