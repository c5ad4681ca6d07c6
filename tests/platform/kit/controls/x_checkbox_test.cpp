// The kit's two-state controls take their value from the state change however it comes: a
// click, the keyboard, an accessibility tool's action or code working the window.
#include "platform/kit/controls/x_checkbox.h"

#include <functional>
#include <memory>
#include <string>

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/kit/controls/x_radiomenu.h"
#include "platform/kit/forms/x_explorerbar.h"
#include "platform/kit/forms/x_form.h"
#include "support/qt_application.h"

namespace kit {
namespace {

// Counts the raises of `event` on `component`.
void CountRaises(XComponent& component, const char* event, int& raised) {
  // The handler counts through a reference, so the counter must outlive the component's event. It
  // returns an empty value.
  component.SetEvent(event, Handler::Block(xbase::Value::FromBlock(xbase::MakeNativeBlock([&raised](std::span<const xbase::Value>) {
                                 ++raised;
                                 return xbase::Value();
                               }))));
}

void AccessibleToggle(QWidget* widget) {
  // Fails the test from inside the helper if the widget offers no accessible action interface,
  // then runs the standard toggle action on it.
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
  ASSERT_NE(face, nullptr);
  ASSERT_NE(face->actionInterface(), nullptr);
  face->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
}

// The ways a user (or code working the window) flips a two-state button.
struct Way {
  const char* name;
  std::function<void(QAbstractButton*)> flip;
};
// Each way inverts the state exactly once. The mouse click lands six pixels from the left edge at
// mid height. "code on the window" calls the Qt button's setChecked directly, not the kit object's
// SetChecked.
const Way kWays[] = {
    {"mouse", [](QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2)); }},
    {"space bar", [](QAbstractButton* button) {
       button->setFocus();
       QTest::keyClick(button, Qt::Key_Space);
     }},
    {"accessibility toggle", [](QAbstractButton* button) { AccessibleToggle(button); }},
    {"code on the window", [](QAbstractButton* button) { button->setChecked(!button->isChecked()); }},
};

class TwoStateControlsTest : public ::testing::Test {
 protected:
  // The form is shown and made the active window so that clicks, key presses and focus reach its
  // widgets.
  TwoStateControlsTest() {
    form_ = std::make_shared<XForm>();
    form_->New();
    form_->SetClientSize(400, 300);
    form_->Show();
    QApplication::setActiveWindow(form_->widget());
  }
  ~TwoStateControlsTest() override { form_->Close(true); }

  testing_support::QtApplication app_;
  std::shared_ptr<XForm> form_;
};

TEST_F(TwoStateControlsTest, ACheckBoxTakesItsValueAndRaisesOnChangeForEveryStateChange) {
  auto box = CreateControl<XCheckBox>(*form_);
  box->SetBounds(10, 10, 150, 20);
  int changes = 0;
  CountRaises(*box, "OnChange", changes);
  auto* window = qobject_cast<QCheckBox*>(box->widget());
  // The ways run in turn on the same box, so the state alternates. The state and count are read
  // afresh before each flip.
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.name);
    const bool before = box->checked();
    const int raised = changes;
    way.flip(window);
    EXPECT_EQ(box->checked(), !before);
    EXPECT_EQ(window->isChecked(), !before);
    EXPECT_EQ(changes, raised + 1);
  }
  // The object's own SetChecked shows the state without an OnChange.
  const int raised = changes;
  // Unlike the window-side flips above, the kit object's SetChecked updates the window but raises
  // nothing.
  box->SetChecked(!box->checked());
  EXPECT_EQ(window->isChecked(), box->checked());
  EXPECT_EQ(changes, raised);
}

TEST_F(TwoStateControlsTest, ACheckOptionTakesItsMarkAndClicksOnceForEveryStateChange) {
  auto bar = CreateControl<XExplorerBar>(*form_);
  auto list = std::make_shared<XOptionList>();
  list->Create(*bar, QStringLiteral("Acciones"));
  auto option = std::make_shared<XOptionItem>();
  option->Create(*list, QStringLiteral("Filtrar"));
  option->SetCheckItem(true);
  auto plain = std::make_shared<XOptionItem>();
  plain->Create(*list, QStringLiteral("Imprimir Vista"));
  int clicks = 0, plain_clicks = 0;
  CountRaises(*option, "OnClick", clicks);
  CountRaises(*plain, "OnClick", plain_clicks);
  for (const Way& way : kWays) {
    if (std::string(way.name) == "space bar") continue;  // an option takes no focus
    SCOPED_TRACE(way.name);
    const bool before = option->checked();
    const int raised = clicks;
    // The option is worked through its button, so each way reaches the option only through the
    // button's state change.
    way.flip(option->button());
    EXPECT_EQ(option->checked(), !before);
    EXPECT_EQ(clicks, raised + 1);
  }
  option->SetChecked(!option->checked());
  EXPECT_EQ(option->button()->isChecked(), option->checked());
  // Still three: one click for each of the three ways the loop ran, and none for SetChecked.
  EXPECT_EQ(clicks, 3);
  // An option that is not a check item raises OnClick on a click but never becomes checked.
  QTest::mouseClick(plain->button(), Qt::LeftButton);
  EXPECT_EQ(plain_clicks, 1);
  EXPECT_FALSE(plain->checked());
}

TEST_F(TwoStateControlsTest, ARadioMenuTakesTheChoiceOfAnAccessibilityToggle) {
  auto menu = CreateControl<XRadioMenu>(*form_);
  menu->SetBounds(10, 10, 150, 60);
  menu->SetItems({QStringLiteral("Ingreso"), QStringLiteral("Egreso")});
  // Selection is 1-based here: Select(1) picks the first item. Toggling the second button is
  // therefore a real change, and it reads back as 2 with exactly one OnChange.
  menu->Select(1);
  int changes = 0;
  CountRaises(*menu, "OnChange", changes);
  const auto buttons = menu->widget()->findChildren<QRadioButton*>();
  ASSERT_EQ(buttons.size(), 2);
  AccessibleToggle(buttons[1]);
  EXPECT_EQ(menu->selected(), 2);
  EXPECT_EQ(changes, 1);
}

}  // namespace
}  // namespace kit
