/*
 * Checks vSystemDate, the borderless date dialog. The fixture publishes "bFechadeTrabajo" as a
 * native block returning the working date, a leap day, and each dialog reads it in New() and opens
 * its calendar there. Apply closes with 1 and keeps the picked day, while Cancel or Esc close with
 * 2 and leave the working date. A value that is not a date falls back to today.
 */
#include "shell/vsystemdate.h"

#include <QCalendarWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include "helpers/vappdata.h"
#include "platform/kit/controls/x_month_calendar.h"
#include "platform/kit/forms/x_banner.h"
#include "platform/xbase/dates.h"
#include "screen/controls/tglassbtn.h"
#include "support/modal_boxes.h"
#include "support/qt_application.h"

namespace {

class VSystemDateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAppData();
    // Copying the date into a local lets the block capture it by value, so the block does not
    // depend on the fixture object.
    const xbase::Date working = working_;
    AppData().AddData("bFechadeTrabajo", xbase::Value::FromBlock(xbase::MakeNativeBlock(
                                             [working](std::span<const xbase::Value>) {
                                               return xbase::Value::FromDate(working);
                                             })));
  }
  void TearDown() override { ResetAppData(); }
  std::shared_ptr<vSystemDate> NewDialog() {
    auto dialog = std::make_shared<vSystemDate>();
    dialog->New();
    return dialog;
  }
  testing_support::QtApplication app_;
  // 29 February checks that an edge date reaches the calendar unchanged.
  xbase::Date working_ = xbase::MakeDate(2024, 2, 29);
};

TEST_F(VSystemDateTest, OpensBorderlessOnTheWorkingDateWithOnlyCancelEnabled) {
  auto dialog = NewDialog();
  EXPECT_TRUE(dialog->widget()->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(dialog->oBanner1->text(), QStringLiteral("Fecha del Sistema"));
  EXPECT_EQ(dialog->oMonthCalendar->date(), working_);
  EXPECT_EQ(dialog->oMonthCalendar->calendar()->selectedDate(), QDate(2024, 2, 29));
  // ISO week numbers go with a Monday-first week, as the next checks ask.
  EXPECT_EQ(dialog->oMonthCalendar->calendar()->verticalHeaderFormat(), QCalendarWidget::ISOWeekNumbers);
  // Spanish names, and still the ISO weeks' Monday first.
  EXPECT_EQ(dialog->oMonthCalendar->calendar()->locale().monthName(2), QStringLiteral("febrero"));
  EXPECT_EQ(dialog->oMonthCalendar->calendar()->firstDayOfWeek(), Qt::Monday);
  EXPECT_FALSE(dialog->oBtnAplicar->widget()->isEnabled());
  EXPECT_TRUE(dialog->oBtnBmp1->widget()->isEnabled());
}

TEST_F(VSystemDateTest, AWorkingDateThatIsNoDateShowsToday) {
  // Replacing the block with text makes the working date unreadable, so the dialog opens on today.
  AppData().Set("bFechadeTrabajo", xbase::Value::Text("no es fecha"));
  EXPECT_EQ(NewDialog()->oMonthCalendar->date(), xbase::Today());
}

TEST_F(VSystemDateTest, ApplyGivesOneWithTheChosenDayCancelAndEscGiveTwo) {
  auto dialog = NewDialog();
  {
    testing_support::BoxDriver driver([](QWidget* box) {
      auto* calendar = box->findChild<QCalendarWidget*>();
      // The driver picks the day inside the modal loop, before Apply is clicked.
      calendar->setSelectedDate(QDate(2024, 3, 15));  // the user picks a day
      testing_support::Click(box, QStringLiteral("&Aplicar"));
    });
    // Apply closes with 1 and the chosen day stays on the calendar control.
    EXPECT_EQ(dialog->ShowModal(), 1);
  }
  EXPECT_EQ(dialog->oMonthCalendar->date(), xbase::MakeDate(2024, 3, 15));
  EXPECT_FALSE(dialog->widget()->isVisible());

  for (bool esc : {false, true}) {
    auto other = NewDialog();
    testing_support::BoxDriver driver([esc](QWidget* box) {
      if (esc) return testing_support::PressEsc(box);
      testing_support::Click(box, QStringLiteral("&Cancelar"));
    });
    EXPECT_EQ(other->ShowModal(), 2) << (esc ? "Esc" : "Cancelar");
    // Cancelling leaves the calendar on the working date.
    EXPECT_EQ(other->oMonthCalendar->date(), working_);
  }
}

}  // namespace
