/*
 * Exercises text edits and masked edits on live forms. AmountEditsForm lays out a text edit, a
 * masked amount whose Cargo and starting value of 5.00 are set before creation, and a second text
 * edit. The fixture opens and activates each form, then closes them all and resets application
 * data afterwards. Tests cover focus colours, the upper-case setting, arrow-key movement, quiet
 * and event-raising SetValue, lChanged and OnChange, Ctrl+Plus and Ctrl+Minus handlers, the F9
 * calculator, and a picture suffix asked of the main form.
 */
#include "screen/controls/tedit.h"

#include <memory>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "helpers/vappdata.h"
#include "platform/xbase/error.h"
#include "screen/controls/tmaskedit.h"
#include "screen/forms/tform.h"
#include "support/native_block.h"
#include "support/qt_application.h"

namespace {

using testing_support::Block;

// A text edit, an amount (masked, Cargo as the test sets it before the form is made) and a
// second text edit, in that tab order.
class AmountEditsForm : public TForm {
 public:
  // Only the pointer is kept, so the Cargo string must outlive the form; the tests pass literals.
  explicit AmountEditsForm(const char* amount_cargo) : amount_cargo_(amount_cargo) {}
  void CreateForm() override {
    SetClientSize(300, 120);
    name = kit::CreateControl<TEdit>(*this);
    name->SetBounds(8, 8, 200, 24);
    amount = std::make_shared<TMaskEdit>();
    amount->Set("Cargo", xbase::Value::Text(amount_cargo_));
    // Picture 999,999.99 with Number(5, 2) is shown as "      5.00", ten characters,
    // right-aligned, as later tests expect.
    amount->SetPicture(QStringLiteral("999,999.99"));
    amount->SetValue(xbase::Value::Number(5, 2));
    amount->Create(*this);
    amount->SetBounds(8, 40, 200, 24);
    note = kit::CreateControl<TEdit>(*this);
    note->SetBounds(8, 72, 200, 24);
  }
  std::shared_ptr<TEdit> name, note;
  std::shared_ptr<TMaskEdit> amount;

 private:
  const char* amount_cargo_;
};

class TEditTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Every form opened through Open is closed here, after the test body has returned, so handlers
    // set in the body can still run during closing.
    for (const auto& form : shown_) form->Close(true);
    ResetAppData();
  }
  std::shared_ptr<AmountEditsForm> Open(const char* amount_cargo = "%") {
    auto form = std::make_shared<AmountEditsForm>(amount_cargo);
    form->New();
    form->Show();
    shown_.push_back(form);
    // The window must be active for focus to move. EXPECT is used because an ASSERT cannot appear
    // in a function that returns a value.
    QApplication::setActiveWindow(form->widget());
    EXPECT_TRUE(QTest::qWaitForWindowActive(form->widget()));
    return form;
  }
  static void Focus(const kit::XControl& control) {
    control.widget()->setFocus(Qt::OtherFocusReason);
    // An ASSERT in this void helper returns only from the helper, so the calling test carries on
    // after a failed wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return control.widget()->hasFocus(); }));
  }
  static QString Shown(const kit::XControl& control) {
    return qobject_cast<QLineEdit*>(control.widget())->text();
  }
  static QColor Pane(const kit::XControl& control) { return control.widget()->palette().color(QPalette::Base); }

  testing_support::QtApplication app_;
  std::vector<std::shared_ptr<AmountEditsForm>> shown_;
};

TEST_F(TEditTest, FocusBackgroundIsSkyBlueOrSteelBlueForNumericFields) {
  auto form = Open("%");
  // note has never been focused, so its Base colour serves as the unfocused reference.
  const QColor normal = Pane(*form->note);  // never had the focus
  Focus(*form->name);
  EXPECT_EQ(Pane(*form->name), QColor(135, 206, 250));
  Focus(*form->amount);
  // The text edit takes (135, 206, 250) when focused, while the numeric amount takes (176, 196,
  // 222).
  EXPECT_EQ(Pane(*form->amount), QColor(176, 196, 222));
  EXPECT_EQ(Pane(*form->name), normal);
  ASSERT_TRUE(form->amount->focus_style().has_value());
  EXPECT_EQ(form->amount->focus_style()->border, QColor(0, 0, 255));
}

TEST_F(TEditTest, UpperCaseSettingConvertsTypedLettersOnlyWhenExactlyMayusculas) {
  struct Case {
    const char* setting;
    const char* shown;
  };
  // Only the exact text "Mayusculas" turns typed letters upper case. A lower-case first letter,
  // another word, or no DEFAULT_TEXTO at all leaves the text as typed.
  const Case cases[] = {{"Mayusculas", "CAJA 1"}, {"mayusculas", "caja 1"}, {"Minusculas", "caja 1"}, {nullptr, "caja 1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting ? c.setting : "(none)");
    // Application data is reset each round so that one case's setting cannot carry into the next.
    ResetAppData();
    if (c.setting) AppData().AddData("DEFAULT_TEXTO", xbase::Value::Text(c.setting));
    auto form = Open("%");
    Focus(*form->name);
    QTest::keyClicks(form->name->widget(), QStringLiteral("caja 1"));
    EXPECT_EQ(Shown(*form->name).toStdString(), c.shown);
  }
}

TEST_F(TEditTest, UpAndDownMoveBetweenEdits) {
  auto form = Open("%");
  Focus(*form->name);
  QTest::keyClick(form->name->widget(), Qt::Key_Down);
  EXPECT_TRUE(form->amount->widget()->hasFocus());
  QTest::keyClick(form->amount->widget(), Qt::Key_Down);
  EXPECT_TRUE(form->note->widget()->hasFocus());
  QTest::keyClick(form->note->widget(), Qt::Key_Up);
  EXPECT_TRUE(form->amount->widget()->hasFocus());
}

TEST_F(TEditTest, SetValueCutsTrailingBlanksQuietlyUnlessWithEvent) {
  auto form = Open("%");
  int changes = 0;
  form->name->SetEvent("OnChange", kit::Handler::Block(Block([&](std::span<const xbase::Value>) {
                         ++changes;
                         return xbase::Value();
                       })));
  // Without the event flag, the returned and shown text lose their trailing blanks, and neither
  // OnChange nor lChanged is touched.
  EXPECT_EQ(form->name->SetValue(xbase::Value::Text("Caja  ")), QStringLiteral("Caja"));
  EXPECT_EQ(Shown(*form->name), QStringLiteral("Caja"));
  EXPECT_EQ(changes, 0);
  EXPECT_FALSE(form->name->Get("lChanged").logical());

  // With a true second argument, the answer keeps the blanks, OnChange runs once and lChanged
  // becomes true.
  const xbase::Value args[] = {xbase::Value::Text("Caja  "), xbase::Value::Logical(true)};
  EXPECT_EQ(form->name->Send("SetValue", args).text(), "Caja  ");
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(form->name->Get("lChanged").logical());

  form->name->Set("nDefaultValue", xbase::Value::Number(12));
  // Blank shows nDefaultValue, here the number 12 as the text "12".
  form->name->Blank();
  EXPECT_EQ(Shown(*form->name), QStringLiteral("12"));
}

TEST_F(TEditTest, TypingIntoAMaskedEditSetsLChangedAndRaisesOnChange) {
  auto form = Open("%");
  // The form closes after this body has returned (the fixture's TearDown), and its edit commits
  // on losing the focus then, raising OnChange once more: the count must outlive the body.
  auto changes = std::make_shared<int>(0);
  form->amount->SetEvent("OnChange", kit::Handler::Block(Block([changes](std::span<const xbase::Value>) {
                           ++*changes;
                           return xbase::Value();
                         })));
  EXPECT_FALSE(form->amount->Get("lChanged").logical());
  Focus(*form->amount);
  QTest::keyClicks(form->amount->widget(), QStringLiteral("7"));
  EXPECT_TRUE(form->amount->Get("lChanged").logical());
  // EXPECT_GE allows more than one OnChange for the single typed character.
  EXPECT_GE(*changes, 1);
}

TEST_F(TEditTest, ABoundFieldShownAgainIsNoChange) {
  auto form = Open("%");
  int changes = 0;
  const auto count = kit::Handler::Block(Block([&](std::span<const xbase::Value>) {
    ++changes;
    return xbase::Value();
  }));
  form->name->SetEvent("OnChange", count);
  form->amount->SetEvent("OnChange", count);
  // What a binding does when its dataset moves.
  form->name->ShowFieldValue(xbase::Value::Text("Caja chica  "));
  form->amount->ShowFieldValue(xbase::Value::Number(80, 2));
  EXPECT_EQ(Shown(*form->name), QStringLiteral("Caja chica"));
  EXPECT_EQ(Shown(*form->amount), QStringLiteral("     80.00"));
  EXPECT_EQ(changes, 0);
  EXPECT_FALSE(form->name->Get("lChanged").logical());
  EXPECT_FALSE(form->amount->Get("lChanged").logical());
}

TEST_F(TEditTest, CtrlPlusAndMinusAnswerBecomeTheValueOfNumericFieldsOnly) {
  struct Case {
    const char* cargo;
    int key;
    double expected;
  };
  // Starting from 5, Ctrl+Plus answers 6 and Ctrl+Minus answers 4 for Cargo "%". With Cargo "C",
  // or with Ctrl+F5, the value stays 5.
  const Case cases[] = {{"%", Qt::Key_Plus, 6}, {"%", Qt::Key_Minus, 4}, {"C", Qt::Key_Plus, 5}, {"%", Qt::Key_F5, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cargo) + " " + std::to_string(c.key));
    auto form = Open(c.cargo);
    const auto step = [](double by) {
      return kit::Handler::Block(Block([by](std::span<const xbase::Value> args) {
        // args[1] carries the current value (5 here), and the handler's answer becomes the new
        // value.
        return xbase::Value::Number(args[1].number() + by);
      }));
    };
    form->amount->SetEvent("OnCtrlPlus", step(1));
    form->amount->SetEvent("OnCtrlMinus", step(-1));
    Focus(*form->amount);
    QTest::keyClick(form->amount->widget(), Qt::Key(c.key), Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(form->amount->value().number(), c.expected);
  }
}

TEST_F(TEditTest, ErrorOfCtrlPlusHandlerKeepsTheValue) {
  auto form = Open("%");
  form->amount->SetEvent("OnCtrlPlus", kit::Handler::Block(Block([](std::span<const xbase::Value>) -> xbase::Value {
                           // The raise means the handler never returns an answer; the value must
                           // stay 5 and be shown unchanged.
                           xbase::Raise(xbase::ErrorCode::kArgument, "STEP");
                         })));
  Focus(*form->amount);
  QTest::keyClick(form->amount->widget(), Qt::Key_Plus, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(form->amount->value().number(), 5);
  EXPECT_EQ(Shown(*form->amount), QStringLiteral("      5.00"));
}

TEST_F(TEditTest, F9OpensTheCalculatorOnlyWithMiniCalcOnAndEscKeepsTheValue) {
  for (bool mini_calc : {false, true}) {
    SCOPED_TRACE(mini_calc);
    ResetAppData();
    AppData().Set("lMiniCalc", xbase::Value::Logical(mini_calc));
    auto form = Open("%C");
    Focus(*form->amount);
    bool opened = false;
    // The zero-delay timer fires on the next event-loop pass. If F9 opened the calculator modally,
    // that pass runs inside it, so the timer records it and presses Escape there.
    QTimer::singleShot(0, qApp, [&] {
      if (QWidget* calculator = QApplication::activeModalWidget()) {
        opened = true;
        QTest::keyClick(calculator, Qt::Key_Escape);
      }
    });
    QTest::keyClick(form->amount->widget(), Qt::Key_F9);
    // Processing events lets the timer run even when no calculator opened, so opened is settled
    // before the check.
    QApplication::processEvents();
    EXPECT_EQ(opened, mini_calc);
    // Escape must leave the value at 5 in both rounds.
    EXPECT_DOUBLE_EQ(form->amount->value().number(), 5);
  }
}

// A text edit and a masked edit, both with the same Cargo, made after the main form is set.
class PictureForm : public TForm {
 public:
  explicit PictureForm(const char* cargo) : cargo_(cargo) {}
  void CreateForm() override {
    text = std::make_shared<TEdit>();
    text->Set("Cargo", xbase::Value::Text(cargo_));
    text->Set("cPicture", xbase::Value::Text("@!"));
    text->Create(*this);
    amount = std::make_shared<TMaskEdit>();
    amount->Set("Cargo", xbase::Value::Text(cargo_));
    amount->Set("cPicture", xbase::Value::Text("999"));
    amount->Create(*this);
  }
  std::shared_ptr<TEdit> text;
  std::shared_ptr<TMaskEdit> amount;

 private:
  const char* cargo_;
};

TEST_F(TEditTest, CargoWith9AppendsTheMainFormsOnPictureEditAnswer) {
  struct Case {
    const char* cargo;
    bool handler;
    const char* text_picture;
    const char* amount_picture;
  };
  // With a handler answering ",99", Cargo "%@9" turns the pictures into "@!,99" and "999,99".
  // Without "@9", or without a handler, they stay as assigned.
  const Case cases[] = {
      {"%@9", true, "@!,99", "999,99"},
      {"%", true, "@!", "999"},     // no "@9": nothing asked
      {"@9", false, "@!", "999"},   // no handler: nothing appended
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cargo);
    auto main_form = std::make_shared<TForm>();
    if (c.handler) {
      main_form->SetEvent("OnPictureEdit", kit::Handler::Block(Block([](std::span<const xbase::Value>) {
                            return xbase::Value::Text(",99");
                          })));
    }
    // The main form is set before New so that the edits built in CreateForm can ask it. It is
    // cleared right after so later cases and tests do not see it.
    kit::XForm::SetMainForm(main_form);
    auto form = std::make_shared<PictureForm>(c.cargo);
    form->New();
    kit::XForm::SetMainForm(nullptr);
    EXPECT_EQ(form->text->Get("cPicture").text(), c.text_picture);
    EXPECT_EQ(form->amount->Get("cPicture").text(), c.amount_picture);
    form->Close(true);
  }
}

}  // namespace
