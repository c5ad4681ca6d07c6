/*
 * Tests how OnCheckState handlers decide the enabled state and visibility of tool buttons, glass
 * buttons, the toolbar and option items, and the defaults of their check properties. Tool buttons
 * are refreshed through their toolbar, and glass buttons and the toolbar through RequestState.
 * Option items pass a decided state down to sub-items that have no handler of their own. Handlers
 * are native blocks returning logical values.
 */
#include <string>

#include <QApplication>
#include <QFontInfo>
#include <QToolBar>

#include <gtest/gtest.h>

#include "platform/kit/app/font_map.h"
#include "platform/xbase/error.h"
#include "screen/controls/tbutton.h"
#include "screen/controls/tglassbtn.h"
#include "screen/forms/tform.h"
#include "screen/forms/tmenuitem.h"
#include "screen/forms/toptionitem.h"
#include "screen/forms/ttoolbar.h"
#include "support/native_block.h"
#include "support/qt_application.h"

namespace {

using kit::Handler;

using testing_support::Block;

// The flag is captured by reference, so each call reads its current value. The caller's flag must
// outlive the handler.
Handler Answer(const bool& flag) {
  return Handler::Block(Block([&flag](std::span<const xbase::Value>) { return xbase::Value::Logical(flag); }));
}

class EnablingTest : public ::testing::Test {
 protected:
  std::shared_ptr<TForm> ShownForm() {
    auto form = std::make_shared<TForm>();
    form->New();
    form->SetClientSize(400, 200);
    // The toolbar is stored in the fixture so AddButton can create buttons on it. ShownForm must
    // therefore run before AddButton.
    bar = kit::CreateControl<TToolBar>(*form);
    form->Show();
    return form;
  }
  std::shared_ptr<TToolButton> AddButton(const char* text) {
    auto button = std::make_shared<TToolButton>();
    button->Create(*bar);
    button->SetText(QString::fromUtf8(text));
    return button;
  }
  testing_support::QtApplication app_;
  std::shared_ptr<TToolBar> bar;
};

TEST_F(EnablingTest, ToolButtonWithLHideDisappearsWhileDisabledOthersStayVisible) {
  auto form = ShownForm();
  bool allowed = false;
  auto hiding = AddButton("Fondos");
  hiding->SetEvent("OnCheckState", Answer(allowed));
  auto staying = AddButton("Sistema");
  staying->Set("lHide", xbase::Value::Logical(false));
  staying->SetEvent("OnCheckState", Answer(allowed));
  // A button without a handler is untouched by refreshes, so it keeps the enabled state set here.
  auto free = AddButton("Salir");  // no handler: never disabled
  free->SetEnabled(true);

  bar->RefreshButtons();
  // Tool buttons hide by default (lHide is true, as RightNumbersHaveTheirDefaults checks), so the
  // denied button disappears.
  EXPECT_FALSE(hiding->button_widget()->isVisible());
  EXPECT_TRUE(staying->button_widget()->isVisible());
  // With lHide false a denied button stays visible but disabled.
  EXPECT_FALSE(staying->button_widget()->isEnabled());
  EXPECT_TRUE(free->button_widget()->isVisible());
  EXPECT_TRUE(free->button_widget()->isEnabled());

  allowed = true;
  bar->RefreshButtons();
  EXPECT_TRUE(hiding->button_widget()->isVisible());
  EXPECT_TRUE(hiding->button_widget()->isEnabled());
  EXPECT_TRUE(staying->button_widget()->isEnabled());
  // A re-enabled button gets the pointing hand cursor.
  EXPECT_EQ(hiding->button_widget()->cursor().shape(), Qt::PointingHandCursor);
  form->Close(true);
}

TEST_F(EnablingTest, ToolButtonHandlerErrorsPassOnGlassButtonErrorsAreSwallowed) {
  auto form = ShownForm();
  auto failing = Handler::Block(Block([](std::span<const xbase::Value>) -> xbase::Value {
    xbase::Raise(xbase::ErrorCode::kNoVariable, "Variable does not exist", "NUSER");
  }));
  auto tool = AddButton("Fondos");
  tool->SetEvent("OnCheckState", failing);
  // A tool button handler's error reaches the caller of RefreshButtons.
  EXPECT_THROW(bar->RefreshButtons(), xbase::Error);

  auto glass = kit::CreateControl<TGlassBtn>(*form);
  glass->SetEnabled(false);
  glass->SetEvent("OnCheckState", failing);
  // A glass button swallows the same error and keeps its previous disabled state.
  EXPECT_NO_THROW(glass->RequestState());
  EXPECT_FALSE(glass->widget()->isEnabled());
  glass->SetEvent("OnCheckState", Handler::Block(Block([](auto) { return xbase::Value::Text("S"); })));
  // Only a logical answer changes the state. A text answer is ignored.
  glass->RequestState();  // not a logical: left as it was
  EXPECT_FALSE(glass->widget()->isEnabled());
  glass->SetEvent("OnCheckState", Handler::Block(Block([](auto) { return xbase::Value::Logical(true); })));
  glass->RequestState();
  EXPECT_TRUE(glass->widget()->isEnabled());
  EXPECT_EQ(glass->widget()->cursor().shape(), Qt::PointingHandCursor);

  auto plain = kit::CreateControl<TButton>(*form);
  // A plain button has the pointing hand cursor from creation, without any handler.
  EXPECT_EQ(plain->widget()->cursor().shape(), Qt::PointingHandCursor);
  form->Close(true);
}

TEST_F(EnablingTest, ToolBarUsesTheDialogFontAndItsOwnCheckState) {
  auto form = ShownForm();
  QFont font = bar->widget()->font();
  // The toolbar maps the family name through FontFamilyFor and uses 8 points at normal weight.
  EXPECT_EQ(font.family(), kit::FontFamilyFor(QStringLiteral("MS Sans Serif")));
  EXPECT_EQ(font.pointSizeF(), 8.0);
  EXPECT_EQ(font.weight(), QFont::Normal);

  bool allowed = false;
  bar->SetEvent("OnCheckState", Answer(allowed));
  // The toolbar's own handler disables the whole bar widget.
  bar->RequestState();
  EXPECT_FALSE(bar->widget()->isEnabled());
  form->Close(true);
}

TEST_F(EnablingTest, RightNumbersHaveTheirDefaults) {
  auto menu_item = std::make_shared<TMenuItem>();
  EXPECT_EQ(menu_item->Get("NID_CHECK").number(), 0);
  auto tool = std::make_shared<TToolButton>();
  EXPECT_EQ(tool->Get("nID_Check").number(), 0);
  EXPECT_EQ(tool->Get("cID_Check").text(), "");
  EXPECT_TRUE(tool->Get("lHide").logical());
  auto glass = std::make_shared<TGlassBtn>();
  EXPECT_FALSE(glass->Get("lHide").logical());
}

// RequestState returns true exactly in the cases where the parent has a handler. A child without a
// handler takes the parent's decided state, and its own handler wins over the parent. The
// grandchild never follows a child whose state came only from the parent. In the first case it
// keeps its starting true while the child becomes false.
TEST(OptionItemTest, SubItemsWithoutHandlersFollowADecidedParent) {
  enum class Rule { kNone, kAllow, kDeny };
  struct Case {
    const char* name;
    Rule parent;
    Rule child;
    bool child_before;
    bool parent_after;
    bool child_after;
    bool answer;
  };
  const Case cases[] = {
      {"parent denies, child follows", Rule::kDeny, Rule::kNone, true, false, false, true},
      {"parent allows, child follows", Rule::kAllow, Rule::kNone, false, true, true, true},
      {"own handler wins over parent", Rule::kDeny, Rule::kAllow, true, false, true, true},
      {"undecided parent leaves child", Rule::kNone, Rule::kNone, false, true, false, false},
      {"undecided parent, child decides", Rule::kNone, Rule::kDeny, true, true, false, false},
  };
  auto rule_handler = [](Rule rule) {
    return Handler::Block(Block([rule](std::span<const xbase::Value>) { return xbase::Value::Logical(rule == Rule::kAllow); }));
  };
  for (const Case& test : cases) {
    auto parent = std::make_shared<TOptionItem>();
    auto child = std::make_shared<TOptionItem>();
    auto grandchild = std::make_shared<TOptionItem>();
    // Three levels, so the test can check whether a state passes beyond one generation.
    parent->AddSubItem(child);
    child->AddSubItem(grandchild);
    child->SetEnabled(test.child_before);
    grandchild->SetEnabled(test.child_before);
    if (test.parent != Rule::kNone) parent->SetEvent("OnCheckState", rule_handler(test.parent));
    if (test.child != Rule::kNone) child->SetEvent("OnCheckState", rule_handler(test.child));

    EXPECT_EQ(parent->RequestState(nullptr), test.answer) << test.name;
    EXPECT_EQ(parent->enabled(), test.parent_after) << test.name;
    EXPECT_EQ(child->enabled(), test.child_after) << test.name;
    // The grandchild has no handler: it follows the child only when the child was decided.
    EXPECT_EQ(grandchild->enabled(), test.child != Rule::kNone ? test.child_after : test.child_before) << test.name;
  }
}

}  // namespace
