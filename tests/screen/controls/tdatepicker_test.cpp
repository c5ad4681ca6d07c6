/*
 * Checks that a date picker's colour properties reach the Qt calendar it drops down. The test sets
 * a March date, reads the default pane and text colours, and opens the calendar. It then assigns
 * new colours while the calendar is open and checks the palette base, the neighbouring months' day
 * colour, the weekday headers and the recolouring after a page turn.
 */
#include "screen/controls/tdatepicker.h"

#include <memory>

#include <QApplication>
#include <QCalendarWidget>
#include <QTest>
#include <QTextCharFormat>

#include <gtest/gtest.h>

#include "platform/xbase/dates.h"
#include "screen/controls/edit_rules.h"
#include "screen/forms/tform.h"
#include "support/qt_application.h"

namespace {

class DateForm : public TForm {
 public:
  void CreateForm() override {
    SetClientSize(200, 40);
    fecha = kit::CreateControl<TDatePicker>(*this);
    fecha->SetBounds(8, 8, 150, 24);
  }
  std::shared_ptr<TDatePicker> fecha;
};

TEST(TDatePickerTest, ColoursGoToTheDropDownCalendarAsAssigned) {
  testing_support::QtApplication app;
  auto form = std::make_shared<DateForm>();
  form->New();
  form->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form->widget()));
  TDatePicker& picker = *form->fecha;
  picker.SetDate(xbase::MakeDate(2026, 3, 15));
  // The default pane colour is Rgb(135, 206, 250); the same triple must come back as the palette's
  // Base colour once the calendar opens.
  EXPECT_EQ(picker.Get("nClrMonthPane").number(), edit_rules::Rgb(135, 206, 250));
  EXPECT_EQ(picker.Get("nClrText").number(), 0);

  QCalendarWidget* month = picker.ShowCalendar();
  ASSERT_NE(month, nullptr);
  EXPECT_EQ(month->palette().color(QPalette::Base), QColor(135, 206, 250));
  // Assigned while the calendar is open: applied at once.
  picker.Set("nClrMonthPane", xbase::Value::Number(edit_rules::Rgb(255, 255, 0)));
  picker.Set("nClrTrailingText", xbase::Value::Number(edit_rules::Rgb(255, 0, 0)));
  picker.Set("nClrText", xbase::Value::Number(edit_rules::Rgb(0, 0, 128)));
  EXPECT_EQ(month->palette().color(QPalette::Base), QColor(255, 255, 0));
  // 28 February and 1 April stand around March; 10 March is a day of the month itself.
  EXPECT_EQ(month->dateTextFormat(QDate(2026, 2, 28)).foreground().color(), QColor(255, 0, 0));
  EXPECT_EQ(month->dateTextFormat(QDate(2026, 4, 1)).foreground().color(), QColor(255, 0, 0));
  EXPECT_FALSE(month->dateTextFormat(QDate(2026, 3, 10)).hasProperty(QTextFormat::ForegroundBrush));
  EXPECT_EQ(month->weekdayTextFormat(Qt::Sunday).foreground().color(), QColor(0, 0, 128));
  // Turning the page marks the new neighbours.
  month->setCurrentPage(2026, 5);
  EXPECT_EQ(month->dateTextFormat(QDate(2026, 4, 30)).foreground().color(), QColor(255, 0, 0));
  form->Close(true);
}

}  // namespace
