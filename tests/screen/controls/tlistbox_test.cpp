/*
 * Tests prefix search in a list box holding "Caja chica", "Banco", "caja general" and "Bancomer".
 * Send builds the arguments from a prefix plus an optional start position. FindString answers a
 * 1-based item number, or 0 for a miss. SelectString answers whether it found a match, moves the
 * current row to it if so, and otherwise leaves the row alone. Matching ignores case, begins after
 * the given item and wraps to the top.
 */
#include "screen/controls/tlistbox.h"

#include <memory>

#include <QApplication>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/kit/app/qt_text.h"
#include "screen/forms/tform.h"
#include "support/qt_application.h"

namespace {

class ListForm : public TForm {
 public:
  void CreateForm() override {
    SetClientSize(200, 120);
    list = kit::CreateControl<TListBox>(*this);
    list->SetBounds(8, 8, 150, 100);
    list->SetItems({QStringLiteral("Caja chica"), QStringLiteral("Banco"), QStringLiteral("caja general"),
                    QStringLiteral("Bancomer")});
  }
  std::shared_ptr<TListBox> list;
};

class TListBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = std::make_shared<ListForm>();
    form_->New();
  }
  void TearDown() override { form_->Close(true); }
  // An empty from omits the second argument, so the control's own default applies.
  xbase::Value Send(const char* method, const char* prefix, std::optional<int> from) {
    std::vector<xbase::Value> args = {xbase::Value::Text(prefix)};
    if (from) args.push_back(xbase::Value::Integer(*from));
    return form_->list->Send(method, args);
  }

  testing_support::QtApplication app_;
  std::shared_ptr<ListForm> form_;
};

TEST_F(TListBoxTest, FindStringSearchesAfterTheGivenItemWithoutRegardToCaseAndWraps) {
  struct Case {
    const char* prefix;
    std::optional<int> from;
    int expected;
  };
  // "CAJA" from 1 skips item 1 and finds 3, while "Banco" from 4 wraps to 2. A prefix longer than
  // every item answers 0.
  const Case cases[] = {
      {"caja", std::nullopt, 1},  // the whole list from the top
      {"CAJA", 1, 3},             {"caja", 3, 1},  // wraps around to the top
      {"ban", 0, 2},              {"bancom", 2, 4}, {"Banco", 4, 2},
      {"x", std::nullopt, 0},     {"caja chica y", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.prefix << " from " << c.from.value_or(-1));
    EXPECT_EQ(Send("FindString", c.prefix, c.from).number(), c.expected);
  }
}

TEST_F(TListBoxTest, SelectStringSelectsTheItemFoundAfterTheNthAndKeepsTheSelectionOtherwise) {
  auto* window = qobject_cast<QListWidget*>(form_->list->widget());
  struct Case {
    const char* prefix;
    std::optional<int> from;
    bool found;
    int selected;  // 1-based, after the call
  };
  // The cases run in order on one list, so the miss with "zz" keeps row 4, which the case before
  // it selected.
  const Case cases[] = {
      {"caja", std::nullopt, true, 3},  // nFrom 1: the search starts after the first item
      {"caja", 3, true, 1},
      {"BANCOM", 0, true, 4},
      {"zz", 1, false, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    EXPECT_EQ(Send("SelectString", c.prefix, c.from).logical(), c.found);
    EXPECT_EQ(window->currentRow() + 1, c.selected);
  }
}

}  // namespace
