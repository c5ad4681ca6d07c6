/*
 * Drives XDatePicker through its line edit. Keys are filtered to digits and "/". On losing focus
 * or on Return, the text is read as dd/mm/yyyy into date() and shown again in full. A text that
 * does not parse keeps the previous date and puts the reason in the tooltip. A calendar popup
 * opens on the current date with F4 or Alt+Down. Return there takes the selected day, Escape takes
 * nothing, and calendar() is null once the popup has closed.
 */
#include "platform/kit/controls/x_datepicker.h"

#include <memory>
#include <string>

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/kit/forms/x_form.h"
#include "platform/xbase/dates.h"
#include "support/qt_application.h"

namespace kit {
namespace {

// The second edit is only there to take the focus away and so make the picker read its text.
class DateForm : public XForm {
 public:
  void CreateForm() override {
    SetClientSize(300, 80);
    date = CreateControl<XDatePicker>(*this);
    date->SetBounds(8, 8, 200, 24);
    other = CreateControl<XEdit>(*this);
    other->SetBounds(8, 40, 200, 24);
  }
  std::shared_ptr<XDatePicker> date;
  std::shared_ptr<XEdit> other;
};

class XDatePickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = std::make_shared<DateForm>();
    form_->New();
    form_->Show();
    QApplication::setActiveWindow(form_->widget());
    // Focus requests only take effect in an active window, so setup waits for activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_->widget()));
  }
  void TearDown() override { form_->Close(true); }
  static void Focus(const XControl& control) {
    control.widget()->setFocus(Qt::OtherFocusReason);
    // Focus moves through the event loop, so this polls until the widget really has it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return control.widget()->hasFocus(); }));
  }
  XDatePicker& picker() { return *form_->date; }
  std::string Shown() { return picker().text().toStdString(); }

  testing_support::QtApplication app_;
  std::shared_ptr<DateForm> form_;
};

TEST_F(XDatePickerTest, TypedTextIsReadInTheDateFormatOrKeepsTheLastValidDate) {
  struct Case {
    const char* keys;
    xbase::Date date;
    const char* shown;
    const char* tooltip;
  };
  const xbase::Date before = xbase::MakeDate(2025, 3, 10);
  // "15/01/26" is read as 2026. "31/02/2026" names a day February lacks, and "15/13" a thirteenth
  // month, so both keep 10/03/2025 and say why. Typing nothing gives the empty date and an empty
  // text.
  const Case cases[] = {
      {"15/01/2026", xbase::MakeDate(2026, 1, 15), "15/01/2026", ""},
      {"15/01/26", xbase::MakeDate(2026, 1, 15), "15/01/2026", ""},  // two-digit year: epoch 2000
      {"1a5/0b1/2.026", xbase::MakeDate(2026, 1, 15), "15/01/2026", ""},  // only digits and "/" type
      {"", xbase::Date(), "", ""},                                         // nothing typed: the empty date
      {"31/02/2026", before, "10/03/2025",
       "«31/02/2026» no es una fecha válida (dd/mm/aaaa); se conserva 10/03/2025"},
      {"15/13", before, "10/03/2025", "«15/13» no es una fecha válida (dd/mm/aaaa); se conserva 10/03/2025"},
  };
  // Every case starts from the same date, clears the edit, types the keys and then moves the focus
  // away, which commits. The cases are thus independent of one another.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    picker().SetDate(before);
    Focus(picker());
    qobject_cast<QLineEdit*>(picker().widget())->clear();
    QTest::keyClicks(picker().widget(), QString::fromUtf8(c.keys));
    Focus(*form_->other);
    EXPECT_EQ(picker().date(), c.date);
    EXPECT_EQ(Shown(), c.shown);
    EXPECT_EQ(picker().widget()->toolTip().toStdString(), c.tooltip);
  }
  // Enter reads the text back too, and a valid text clears the reason.
  Focus(picker());
  qobject_cast<QLineEdit*>(picker().widget())->setText(QStringLiteral("01/12/2026"));
  QTest::keyClick(picker().widget(), Qt::Key_Return);
  EXPECT_EQ(picker().date(), xbase::MakeDate(2026, 12, 1));
  EXPECT_TRUE(picker().widget()->toolTip().isEmpty());
}

TEST_F(XDatePickerTest, CalendarOpensOnTheDateAndEnterTakesTheDayChosenEscNothing) {
  picker().SetDate(xbase::MakeDate(2026, 1, 15));
  Focus(picker());
  // F4 opens the calendar already showing the picker's date.
  QTest::keyClick(picker().widget(), Qt::Key_F4);
  QCalendarWidget* month = picker().calendar();
  ASSERT_NE(month, nullptr);
  EXPECT_EQ(month->selectedDate(), QDate(2026, 1, 15));

  month->setSelectedDate(QDate(2026, 4, 20));
  // The popup holds the focus, so the key goes to the focused widget rather than to the picker.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  // The popup closes through the event loop, hence the wait. The date stays 15 January even though
  // April 20 was selected.
  EXPECT_TRUE(QTest::qWaitFor([&] { return picker().calendar() == nullptr; }));
  EXPECT_EQ(picker().date(), xbase::MakeDate(2026, 1, 15));

  Focus(picker());
  QTest::keyClick(picker().widget(), Qt::Key_Down, Qt::AltModifier);
  month = picker().calendar();
  ASSERT_NE(month, nullptr);
  month->setSelectedDate(QDate(2026, 4, 20));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor([&] { return picker().calendar() == nullptr; }));
  EXPECT_EQ(picker().date(), xbase::MakeDate(2026, 4, 20));
  EXPECT_EQ(Shown(), "20/04/2026");
}

}  // namespace
}  // namespace kit
