/*
 * Checks a check box control against its native QCheckBox. The form sets lChecked before the box
 * is created, and the fixture opens and exposes that form before each test and closes it after.
 * Mark reads the checked state from the widget, so each test compares the control's answer and
 * lChecked with what is actually shown.
 */
#include "screen/controls/tcheckbox.h"

#include <memory>
#include <string>

#include <QApplication>
#include <QCheckBox>
#include <QTest>

#include <gtest/gtest.h>

#include "screen/forms/tform.h"
#include "support/native_block.h"
#include "support/qt_application.h"

namespace {

using testing_support::Block;

// The box's state is assigned before the box is created.
class CheckForm : public TForm {
 public:
  // lChecked is assigned before Create so the first test can see whether the widget takes a state
  // given before it existed.
  void CreateForm() override {
    SetClientSize(200, 40);
    box = std::make_shared<TCheckBox>();
    box->Set("lChecked", xbase::Value::Logical(true));
    box->Create(*this);
    box->SetBounds(8, 8, 150, 24);
  }
  std::shared_ptr<TCheckBox> box;
};

class TCheckBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = std::make_shared<CheckForm>();
    form_->New();
    form_->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_->widget()));
  }
  void TearDown() override { form_->Close(true); }
  // Reads the widget rather than lChecked, so a property that changes without the widget following
  // is caught.
  bool Mark() { return qobject_cast<QCheckBox*>(form_->box->widget())->isChecked(); }

  testing_support::QtApplication app_;
  std::shared_ptr<CheckForm> form_;
};

TEST_F(TCheckBoxTest, SetCheckedReadsNumbersTextsAndLogicalsAndNothingKeepsTheState) {
  EXPECT_TRUE(Mark());  // assigned before creation
  using xbase::Value;
  struct Case {
    const char* name;
    Value start;
    Value argument;
    bool expected;
  };
  // Each case first resets lChecked to its start value, which tells an argument that keeps the
  // state from one that sets it. An empty Value leaves true as true and false as false. Of the
  // texts only "S" checks the box.
  const Case cases[] = {
      {"2", Value::Logical(false), Value::Integer(2), true},
      {"0", Value::Logical(true), Value::Integer(0), false},
      {"S", Value::Logical(false), Value::Text("S"), true},
      {"s", Value::Logical(true), Value::Text("s"), false},
      {"SI", Value::Logical(true), Value::Text("SI"), false},
      {".T.", Value::Logical(true), Value::Text(".T."), false},
      {"true", Value::Logical(false), Value::Logical(true), true},
      {"nil keeps checked", Value::Logical(true), Value(), true},
      {"nil keeps unchecked", Value::Logical(false), Value(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form_->box->Set("lChecked", c.start);
    // The single argument goes as a one-element span built from its address; the answer must equal
    // the new state as well as the widget.
    const Value answer = form_->box->Send("SetChecked", {&c.argument, 1});
    EXPECT_EQ(answer.logical(), c.expected);
    EXPECT_EQ(Mark(), c.expected);
  }
}

TEST_F(TCheckBoxTest, AToggleByTheUserStoresTheStateAndRaisesOnChange) {
  int changes = 0;
  form_->box->SetEvent("OnChange", kit::Handler::Block(Block([&](std::span<const xbase::Value>) {
                         ++changes;
                         return xbase::Value();
                       })));
  // The point (6, 12) lies inside the 150 by 24 box near its left edge; the click turns the state
  // set true at creation to false.
  QTest::mouseClick(form_->box->widget(), Qt::LeftButton, {}, QPoint(6, 12));
  EXPECT_FALSE(form_->box->Get("lChecked").logical());
  EXPECT_FALSE(Mark());
  EXPECT_EQ(changes, 1);
  form_->box->SetChecked(true);  // a direct change is no toggle
  EXPECT_EQ(changes, 1);
}

}  // namespace
