/*
 * Checks TRadioMenu: choices and a position set before creation, the effect of positions that are
 * in or out of range, OnChange raised only by a user's choice, and new choices replacing old ones.
 * SetUp shows and activates a RadioForm and hooks OnChange to record the position each change
 * reports into changes_. Buttons finds the radio buttons in child order and Marked turns their
 * checked state into a 1-based position, so each test compares what the control reports with what
 * is shown.
 */
#include "screen/controls/tradiomenu.h"

#include <memory>

#include <QApplication>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include "screen/forms/tform.h"
#include "support/native_block.h"
#include "support/qt_application.h"

namespace {

using testing_support::Block;

// Builds a script array of texts, the form aItems is given in.
xbase::Value Texts(std::initializer_list<const char*> texts) {
  xbase::Value array = xbase::Value::NewArray();
  for (const char* text : texts) array.array().push_back(xbase::Value::Text(text));
  return array;
}

// The choices and the position are assigned before the menu is created.
class RadioForm : public TForm {
 public:
  void CreateForm() override {
    SetClientSize(200, 100);
    status = std::make_shared<TRadioMenu>();
    status->Set("aItems", Texts({"Activo", "Baja", "Suspendido"}));
    status->Set("nOption", xbase::Value::Integer(2));
    status->Create(*this);
    status->SetBounds(8, 8, 150, 80);
  }
  std::shared_ptr<TRadioMenu> status;
};

class TRadioMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = std::make_shared<RadioForm>();
    form_->New();
    form_->Show();
    QApplication::setActiveWindow(form_->widget());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_->widget()));
    // The handler's first argument is the menu itself; its selected() position is recorded for
    // each change raised.
    form_->status->SetEvent("OnChange", kit::Handler::Block(Block([this](std::span<const xbase::Value> args) {
                              changes_.push_back(static_cast<TRadioMenu*>(&args[0].object())->selected());
                              return xbase::Value();
                            })));
  }
  void TearDown() override { form_->Close(true); }
  QList<QRadioButton*> Buttons() const { return form_->status->widget()->findChildren<QRadioButton*>(); }
  // The 1-based position of the checked button, 0 when none is.
  int Marked() const {
    const auto buttons = Buttons();
    for (int i = 0; i < buttons.size(); ++i) {
      if (buttons[i]->isChecked()) return i + 1;
    }
    return 0;
  }

  testing_support::QtApplication app_;
  std::shared_ptr<RadioForm> form_;
  std::vector<int> changes_;
};

TEST_F(TRadioMenuTest, ShowsTheChoicesAndThePositionSetBeforeCreation) {
  const auto buttons = Buttons();
  ASSERT_EQ(buttons.size(), 3);
  EXPECT_EQ(buttons[2]->text(), QStringLiteral("Suspendido"));
  EXPECT_EQ(Marked(), 2);
  EXPECT_EQ(form_->status->Get("aItems").array().size(), 3u);
}

TEST_F(TRadioMenuTest, PositionsOutsideTheChoicesChooseNothingAndRaiseNothing) {
  struct Case {
    const char* name;
    xbase::Value position;
    int expected;
  };
  // Only 1 to 3 select a button; 0, 4, -1 and a non-numeric text leave none checked and the member
  // reads 0.
  const Case cases[] = {{"3", xbase::Value::Integer(3), 3},   {"0", xbase::Value::Integer(0), 0},
                        {"1", xbase::Value::Integer(1), 1},   {"4", xbase::Value::Integer(4), 0},
                        {"-1", xbase::Value::Integer(-1), 0}, {"text", xbase::Value::Text("x"), 0},
                        // a numeric member takes a text by its value
                        {"numeric text", xbase::Value::Text("2"), 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form_->status->Set("nOption", c.position);
    EXPECT_EQ(form_->status->Get("nOption").number(), c.expected);
    EXPECT_EQ(Marked(), c.expected);
  }
  // Setting nOption by name never raises OnChange, whatever the value.
  EXPECT_TRUE(changes_.empty());
}

TEST_F(TRadioMenuTest, AUsersChoiceByClickOrArrowKeyRaisesOnChangeWithTheNewPosition) {
  // Clicks six pixels in, halfway down, where the radio indicator sits.
  QTest::mouseClick(Buttons()[2], Qt::LeftButton, {}, QPoint(6, Buttons()[2]->height() / 2));
  EXPECT_EQ(form_->status->selected(), 3);
  Buttons()[2]->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Buttons()[2]->hasFocus(); }));
  // Up from the third button chooses the second, as a user's arrow key.
  QTest::keyClick(Buttons()[2], Qt::Key_Up);
  EXPECT_EQ(form_->status->selected(), 2);
  EXPECT_EQ(changes_, (std::vector<int>{3, 2}));
  QTest::mouseClick(Buttons()[1], Qt::LeftButton, {}, QPoint(6, Buttons()[1]->height() / 2));  // already chosen
  // Clicking the choice already made raises no second OnChange.
  EXPECT_EQ(changes_.size(), 2u);
}

TEST_F(TRadioMenuTest, NewChoicesDropAPositionPastTheirEnd) {
  form_->status->Set("nOption", xbase::Value::Integer(3));
  // The old position 3 is past the end of two choices, so it is dropped.
  form_->status->Set("aItems", Texts({"Ingreso", "Egreso"}));
  EXPECT_EQ(Buttons().size(), 2);
  EXPECT_EQ(Marked(), 0);
  EXPECT_EQ(form_->status->selected_text(), QString());
  form_->status->Select(2);
  // Select takes a 1-based position, so 2 is the second of the new choices.
  EXPECT_EQ(form_->status->selected_text(), QStringLiteral("Egreso"));
}

}  // namespace
