/*
 * Checks that a TMemo placed between two edits behaves as a multi-line field. Open builds a
 * three-control NoteForm, shows and activates it, and waits until the memo has keyboard focus, so
 * every later key goes straight into the memo's QPlainTextEdit. The first test checks that Up and
 * Down move the caret between lines and keep focus in the memo, and that the typed text and the
 * change flag come through. The second checks the upper-case setting and the colour the memo takes
 * only while it holds focus.
 */
#include "screen/controls/tmemo.h"

#include <memory>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "helpers/vappdata.h"
#include "screen/forms/tform.h"
#include "support/qt_application.h"

namespace {

class NoteForm : public TForm {
 public:
  void CreateForm() override {
    SetClientSize(300, 140);
    name = kit::CreateControl<TEdit>(*this);
    name->SetBounds(8, 8, 200, 24);
    note = kit::CreateControl<TMemo>(*this);
    note->SetBounds(8, 40, 200, 60);
    after = kit::CreateControl<TEdit>(*this);
    after->SetBounds(8, 108, 200, 24);
  }
  // The edits on either side give focus somewhere to go, so the tests can show that arrows keep it
  // in the memo and can move it away on purpose.
  std::shared_ptr<TEdit> name, after;
  std::shared_ptr<TMemo> note;
};

class TMemoTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // form_ is null when a test fails before Open, so Close is only called on a form that was
    // made.
    if (form_) form_->Close(true);
    // Clears settings such as DEFAULT_TEXTO so they do not carry into the next test.
    ResetAppData();
  }
  void Open() {
    form_ = std::make_shared<NoteForm>();
    form_->New();
    form_->Show();
    QApplication::setActiveWindow(form_->widget());
    // Key clicks sent later only land if the window is really active; the ASSERT stops the test
    // early otherwise.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_->widget()));
    form_->note->widget()->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form_->note->widget()->hasFocus(); }));
  }
  QPlainTextEdit* Memo() { return qobject_cast<QPlainTextEdit*>(form_->note->widget()); }

  // Declared before form_, so the application object outlives the form when the fixture is
  // destroyed.
  testing_support::QtApplication app_;
  std::shared_ptr<NoteForm> form_;
};

TEST_F(TMemoTest, UpAndDownMoveTheCaretBetweenLinesNotTheFocus) {
  Open();
  QTest::keyClicks(Memo(), QStringLiteral("uno"));
  QTest::keyClick(Memo(), Qt::Key_Return);
  QTest::keyClicks(Memo(), QStringLiteral("dos"));
  QTest::keyClick(Memo(), Qt::Key_Up);
  EXPECT_TRUE(Memo()->hasFocus());
  // Block 0 is the "uno" line; the caret left the second line without the focus moving to the
  // control above.
  EXPECT_EQ(Memo()->textCursor().blockNumber(), 0);
  QTest::keyClick(Memo(), Qt::Key_Down);
  EXPECT_TRUE(Memo()->hasFocus());
  EXPECT_EQ(Memo()->textCursor().blockNumber(), 1);
  // The Return keystroke is stored as a plain "\n" between the two lines.
  EXPECT_EQ(form_->note->text(), QStringLiteral("uno\ndos"));
  EXPECT_TRUE(form_->note->Get("lChanged").logical());
}

TEST_F(TMemoTest, UpperCaseSettingAndFocusColoursHoldForTheMemo) {
  // Set before Open, so the setting is present from the form's creation on.
  AppData().AddData("DEFAULT_TEXTO", xbase::Value::Text("Mayusculas"));
  Open();
  QTest::keyClicks(Memo(), QStringLiteral("nota 1"));
  // Typed in lower case, stored in upper case because of the setting.
  EXPECT_EQ(form_->note->text(), QStringLiteral("NOTA 1"));
  EXPECT_EQ(Memo()->palette().color(QPalette::Base), QColor(135, 206, 250));
  form_->after->widget()->setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form_->after->widget()->hasFocus(); }));
  // Once focus moves to the edit below, the memo drops the focus colour.
  EXPECT_NE(Memo()->palette().color(QPalette::Base), QColor(135, 206, 250));
}

}  // namespace
