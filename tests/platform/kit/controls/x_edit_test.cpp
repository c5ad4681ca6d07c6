/*
 * Tests the OnExit check of XEdit. When focus leaves an edit, its handler gets the edit and the
 * control taking the focus. A logical false answer pulls the focus back, while true, nil or a
 * number let it go. A radio menu is named as the next control when one of its buttons takes focus.
 * A modal box opened inside a check starts no other check. The window losing activation counts as
 * no exit.
 */
#include "platform/kit/controls/x_edit.h"

#include <memory>
#include <vector>

#include <QApplication>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/kit/controls/x_button.h"
#include "platform/kit/controls/x_radiomenu.h"
#include "platform/kit/forms/x_form.h"
#include "support/modal_boxes.h"
#include "support/native_block.h"
#include "support/qt_application.h"

namespace kit {
namespace {

using testing_support::Block;

// A key edit with an exit check, a second edit that has one too, a radio menu and a button.
class ExitForm : public XForm {
 public:
  void CreateForm() override {
    SetClientSize(300, 200);
    key = CreateControl<XEdit>(*this);
    key->SetBounds(8, 8, 100, 22);
    other = CreateControl<XEdit>(*this);
    other->SetBounds(8, 40, 100, 22);
    // The radio menu gets its items before Create, and is made directly rather than through
    // CreateControl.
    choices = std::make_shared<XRadioMenu>();
    choices->SetItems({QStringLiteral("Uno"), QStringLiteral("Dos")});
    choices->Create(*this);
    choices->SetBounds(8, 72, 100, 50);
    button = CreateControl<XButton>(*this);
    button->SetText(QStringLiteral("Salir"));
    button->SetBounds(8, 150, 75, 25);
  }
  std::shared_ptr<XEdit> key, other;
  std::shared_ptr<XRadioMenu> choices;
  std::shared_ptr<XButton> button;
};

class XEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = std::make_shared<ExitForm>();
    form_->New();
    form_->Show();
    QApplication::setActiveWindow(form_->widget());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_->widget()));
    // Each test starts with the key edit focused, as the control about to be left.
    Focus(*form_->key);
  }
  void TearDown() override { form_->Close(true); }

  static void Focus(const XControl& control) {
    control.widget()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return control.widget()->hasFocus(); }));
  }
  // Records every exit check of `edit` (the sender's and the next control's objects) and
  // answers `answer`, after running `during` when given.
  void Watch(XEdit& edit, xbase::Value answer, std::function<void()> during = {}) {
    // Records pointers to the sender object and to the next control. The next is null when the
    // second argument is missing or is not an object. The recording goes into the fixture's
    // calls_, which the tests clear and read.
    edit.SetEvent("OnExit", Handler::Block(Block([this, answer, during](std::span<const xbase::Value> args) {
                    calls_.push_back({args.size() > 0 ? &args[0].object() : nullptr,
                                      args.size() > 1 && args[1].is_object() ? &args[1].object() : nullptr});
                    if (during) during();
                    return answer;
                  })));
  }
  // Lets the event loop run the checks the last focus change asked for.
  static void Settle() { QTest::qWait(0); }

  // One recorded exit check: the edit being left and the control receiving the focus.
  struct Check {
    const xbase::Object* sender;
    const xbase::Object* next;
  };
  testing_support::QtApplication app_;
  std::shared_ptr<ExitForm> form_;
  std::vector<Check> calls_;
};

TEST_F(XEditTest, ExitCheckIsToldTheNextControlAndOnlyFalseKeepsTheFocus) {
  struct Case {
    const char* name;
    xbase::Value answer;
    bool focus_back;
  };
  const Case cases[] = {
      {".F.", xbase::Value::Logical(false), true},
      {".T.", xbase::Value::Logical(true), false},
      {"nil", xbase::Value(), false},
      {"number", xbase::Value::Integer(0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The calls_ list is cleared again after refocusing the key. That way only the check caused by
    // moving to the other edit is counted.
    calls_.clear();
    Watch(*form_->key, c.answer);
    Focus(*form_->key);
    Settle();
    calls_.clear();
    Focus(*form_->other);
    // Waits until the check has run, then settles once more, so a second, unwanted check would
    // still show up in the count.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !calls_.empty(); }));
    Settle();
    EXPECT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].sender, form_->key.get());
    EXPECT_EQ(calls_[0].next, form_->other.get());
    // Only the .F. case returns the focus to the key edit.
    EXPECT_EQ(form_->key->widget()->hasFocus(), c.focus_back);
  }
}

TEST_F(XEditTest, ExitCheckNamesTheRadioMenuWhenOneOfItsButtonsTakesTheFocus) {
  Watch(*form_->key, xbase::Value::Logical(true));
  // The radio menu's last child widget takes the focus by mouse. The check must name the menu
  // itself, not that child.
  form_->choices->widget()->findChildren<QWidget*>().last()->setFocus(Qt::MouseFocusReason);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !calls_.empty(); }));
  EXPECT_EQ(calls_[0].next, form_->choices.get());
}

TEST_F(XEditTest, ABoxOpenedByTheCheckStartsNoOtherCheckAndTheFocusComesBack) {
  // Both edits refuse to be left. The key's check opens a modal box, which the driver closes as
  // soon as it shows.
  Watch(*form_->other, xbase::Value::Logical(false));
  Watch(*form_->key, xbase::Value::Logical(false), [] {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), QStringLiteral("Clave ya Existente."));
    const testing_support::BoxDriver driver([](QWidget* shown) { shown->close(); });
    box.exec();
  });
  Focus(*form_->other);
  // Moving to the other edit runs the key's check. That check opens the box and then answers
  // false, so the focus returns to the key.
  ASSERT_TRUE(QTest::qWaitFor([&] { return form_->key->widget()->hasFocus(); }));
  Settle();
  ASSERT_EQ(calls_.size(), 1u);  // the second edit lost the focus twice, to the box and back to the key
  EXPECT_EQ(calls_[0].sender, form_->key.get());
}

TEST_F(XEditTest, LosingTheActivationIsNoExit) {
  // The handler would keep the focus if it ran, so any call would be visible.
  Watch(*form_->key, xbase::Value::Logical(false));
  QMessageBox box(QMessageBox::Information, QStringLiteral("Aviso"), QStringLiteral("Otra ventana"));
  const testing_support::BoxDriver driver([](QWidget* shown) { shown->close(); });
  // The box takes the activation away from the form while the key edit still holds its focus.
  box.exec();
  Settle();
  EXPECT_TRUE(calls_.empty());
}

}  // namespace
}  // namespace kit
