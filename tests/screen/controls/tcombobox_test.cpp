/*
 * Tests a combo box whose items each carry a bound value, with aItems and aItemsBound filled in
 * parallel. ScanBound takes 1-based positions and answers 0 for a miss, which also clears the Qt
 * widget's current index to -1. ItemOf and ItemValue work on 0-based indexes. A second test checks
 * that the bound list belongs to each instance.
 */
#include "screen/controls/tcombobox.h"

#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

#include "screen/forms/tform.h"
#include "support/qt_application.h"

namespace {

// Builds an xbase array value by appending each given value in order.
xbase::Value Array(std::initializer_list<xbase::Value> values) {
  xbase::Value array = xbase::Value::NewArray();
  for (const xbase::Value& value : values) array.array().push_back(value);
  return array;
}

class ChoiceForm : public TForm {
 public:
  void CreateForm() override {
    SetClientSize(200, 40);
    regimen = kit::CreateControl<TComboBox>(*this);
    regimen->SetBounds(8, 8, 150, 24);
  }
  std::shared_ptr<TComboBox> regimen;
};

TEST(TComboBoxTest, ScanBoundSelectsTheFirstItemBoundToTheValueFromAPosition) {
  testing_support::QtApplication app;
  auto form = std::make_shared<ChoiceForm>();
  form->New();
  TComboBox& combo = *form->regimen;
  using xbase::Value;
  combo.Set("aItems", Array({Value::Text("General"), Value::Text("Personas fisicas"), Value::Text("Sin fines"),
                             Value::Text("Otro general")}));
  combo.Set("aItemsBound", Array({Value::Text("601"), Value::Text("612"), Value::Text("603"), Value::Text("601")}));
  auto* window = qobject_cast<QComboBox*>(combo.widget());
  struct Case {
    Value value;
    int from;
    int expected;
  };
  // The bounds are 601, 612, 603, 601. So 601 from 1 finds item 1, while from 2 it passes on to
  // the duplicate at 4. 603 from 4 answers 0, so the search does not wrap.
  const Case cases[] = {
      {Value::Text("612"), 1, 2}, {Value::Text("601"), 1, 1}, {Value::Text("601"), 2, 4},
      {Value::Text("603"), 4, 0},                              // not from position 4 on
      {Value::Text("61"), 1, 0},  {Value::Text("601 "), 1, 0},  // exactly equal only
      {Value::Integer(601), 1, 0},                             // nor a number for a text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " " << (c.value.is_text() ? c.value.text() : "601 (number)"));
    // A selection is made before every search so that a miss is seen to clear it.
    combo.Select(2);
    const Value args[] = {c.value, Value::Integer(c.from)};
    EXPECT_EQ(combo.Send("ScanBound", args).number(), c.expected);
    EXPECT_EQ(window->currentIndex(), c.expected - 1);  // 0 clears the selection
  }
  // nFrom defaults to the first item.
  const Value bound = Value::Text("603");
  // Given only the value, the search starts at item 1 and finds 603 as the third item.
  EXPECT_EQ(combo.Send("ScanBound", {&bound, 1}).number(), 3);
  EXPECT_EQ(combo.SelectedBound().text(), "603");
  // A bound field's value finds its item by the bound values, its trailing blanks aside.
  EXPECT_EQ(combo.ItemOf(Value::Text("612   ")), 1);
  EXPECT_EQ(combo.ItemOf(Value::Text("General")), -1);
  EXPECT_EQ(combo.ItemValue(2).text(), "603");
  form->Close(true);
}

TEST(TComboBoxTest, EachComboBoxHasItsOwnBoundList) {
  auto first = std::make_shared<TComboBox>();
  auto second = std::make_shared<TComboBox>();
  // Pushing into one combo's aItemsBound must leave a fresh combo's list empty, so the default
  // array is not shared between instances.
  first->Get("aItemsBound").array().push_back(xbase::Value::Text("601"));
  EXPECT_TRUE(second->Get("aItemsBound").array().empty());
}

}  // namespace
