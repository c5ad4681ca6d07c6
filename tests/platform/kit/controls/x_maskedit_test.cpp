/*
 * Tests XMaskEdit on a live form. The picture shapes the shown text, and typed keys are filtered
 * as PictureMask::Type does. Leaving the field or pressing Return commits the text into value(),
 * rendered again through the picture. A refused text keeps the value and puts the reason in the
 * tooltip. The tests also cover the upper-case option of a plain XEdit and the pane colour and
 * frame of XEdit::FocusStyle.
 */
#include "platform/kit/controls/x_maskedit.h"

#include <memory>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/kit/forms/x_form.h"
#include "support/qt_application.h"

namespace kit {
namespace {

// A form with a masked amount, a masked code and a plain edit, in that tab order.
class EditsForm : public XForm {
 public:
  void CreateForm() override {
    SetClientSize(300, 120);
    amount = CreateControl<XMaskEdit>(*this);
    amount->SetBounds(8, 8, 200, 24);
    amount->SetPicture(QStringLiteral("@E 999,999.99"));
    amount->SetValue(xbase::Value::Number(7.25, 2));
    code = CreateControl<XMaskEdit>(*this);
    code->SetBounds(8, 40, 200, 24);
    code->SetPicture(QStringLiteral("@! XXXX"));
    code->SetValue(xbase::Value::Text(""));
    plain = CreateControl<XEdit>(*this);
    plain->SetBounds(8, 72, 200, 24);
  }
  std::shared_ptr<XMaskEdit> amount, code;
  std::shared_ptr<XEdit> plain;
};

class XMaskEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = std::make_shared<EditsForm>();
    form_->New();
    form_->Show();
    QApplication::setActiveWindow(form_->widget());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_->widget()));
  }
  static QLineEdit* Line(const XControl& control) { return qobject_cast<QLineEdit*>(control.widget()); }
  static void Focus(const XControl& control) {
    control.widget()->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return control.widget()->hasFocus(); }));
  }

  testing_support::QtApplication app_;
  std::shared_ptr<EditsForm> form_;
};

TEST_F(XMaskEditTest, TypedDigitsAreReadBackThroughTheEuropeanPicture) {
  // Before any focus, 7.25 is shown through "@E 999,999.99", with a decimal comma, right-aligned
  // in ten characters.
  EXPECT_EQ(Line(*form_->amount)->text(), QStringLiteral("      7,25"));
  Focus(*form_->amount);
  Line(*form_->amount)->selectAll();
  // With everything selected, typing replaces the text. The letter is refused and the "." becomes
  // ",", leaving "1234,5".
  QTest::keyClicks(form_->amount->widget(), QStringLiteral("12a34.5"));
  EXPECT_EQ(Line(*form_->amount)->text(), QStringLiteral("1234,5"));
  // Moving the focus away commits the text, so it is shown formatted and read back as 1234.5.
  Focus(*form_->plain);
  EXPECT_EQ(Line(*form_->amount)->text(), QStringLiteral("  1.234,50"));
  EXPECT_DOUBLE_EQ(form_->amount->value().number(), 1234.5);
  EXPECT_TRUE(Line(*form_->amount)->toolTip().isEmpty());
}

TEST_F(XMaskEditTest, TextThatDoesNotParseKeepsTheValueAndTheTooltipSaysWhy) {
  Focus(*form_->amount);
  Line(*form_->amount)->setText(QStringLiteral("1234567"));  // as pasted: no key filter
  // Return commits without leaving the field. Seven integer digits do not fit the six the picture
  // holds.
  QTest::keyClick(form_->amount->widget(), Qt::Key_Return);
  EXPECT_DOUBLE_EQ(form_->amount->value().number(), 7.25);
  EXPECT_EQ(Line(*form_->amount)->text(), QStringLiteral("      7,25"));
  EXPECT_EQ(Line(*form_->amount)->toolTip(),
            QStringLiteral("El número 1234567 no cabe en el formato @E 999,999.99; se conserva 7,25"));
}

TEST_F(XMaskEditTest, UpperCasePictureAndUpperCaseEditConvertTypedLetters) {
  Focus(*form_->code);
  QTest::keyClicks(form_->code->widget(), QStringLiteral("ab-c1e"));
  // "X" positions take any character, so "-" stays. "!" upper-cases the letters. Keys after the
  // fourth position are refused.
  EXPECT_EQ(Line(*form_->code)->text(), QStringLiteral("AB-C"));  // four positions only

  form_->plain->set_upper_case(true);
  Focus(*form_->plain);
  QTest::keyClicks(form_->plain->widget(), QStringLiteral("caja Chica"));
  EXPECT_EQ(form_->plain->text(), QStringLiteral("CAJA CHICA"));
}

// The focused edit gets the sky pane and a blue frame two pixels wide, at columns 0 and 1 on the
// left and at width minus 2 on the right. Column 2 is already inside the frame.
TEST_F(XMaskEditTest, FocusStylePaintsPaneAndTwoPixelFrameOnlyWithTheFocus) {
  const QColor sky(135, 206, 250), blue(0, 0, 255);
  form_->plain->SetFocusStyle(XEdit::FocusStyle{sky, Qt::black, blue});
  QWidget* window = form_->plain->widget();
  Focus(*form_->plain);
  EXPECT_EQ(window->palette().color(QPalette::Base), sky);
  const QImage focused = window->grab().toImage();
  // The middle row is sampled to stay clear of the frame's corners.
  const int middle = focused.height() / 2;
  EXPECT_EQ(focused.pixelColor(0, middle), blue);
  EXPECT_EQ(focused.pixelColor(1, middle), blue);
  EXPECT_NE(focused.pixelColor(2, middle), blue);
  EXPECT_EQ(focused.pixelColor(focused.width() - 2, middle), blue);

  // Once the focus moves on, both the pane colour and the frame are gone.
  Focus(*form_->amount);
  EXPECT_NE(window->palette().color(QPalette::Base), sky);
  EXPECT_NE(window->grab().toImage().pixelColor(1, middle), blue);
}

}  // namespace
}  // namespace kit
