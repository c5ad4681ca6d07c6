/*
 * Checks XMonthCalendar. OnCreate runs once during Create and may set the date there. The calendar
 * widget shows ISO week numbers with Monday as the first day. OnChange is raised, with the new
 * date as its second argument, only when the widget's own selection changes. A date set through
 * SetDate or through the "dValue" property raises nothing.
 */
#include "platform/kit/controls/x_month_calendar.h"

#include <QCalendarWidget>
#include <QTableView>

#include <gtest/gtest.h>

#include "platform/kit/forms/x_form.h"
#include "platform/xbase/dates.h"
#include "support/native_block.h"
#include "support/qt_application.h"

namespace kit {
namespace {

using testing_support::Block;

TEST(XMonthCalendarTest, ShowsIsoWeeksAndRaisesOnChangeOnlyForTheUsersChoice) {
  testing_support::QtApplication app;
  auto form = std::make_shared<XForm>();
  form->New();
  auto calendar = std::make_shared<XMonthCalendar>();
  int created = 0;
  std::vector<xbase::Date> changes;
  // The handler reaches the calendar through its first argument and sets the date while creation
  // is still under way.
  calendar->SetEvent("OnCreate", Handler::Block(Block([&](std::span<const xbase::Value> args) {
                       ++created;
                       static_cast<XMonthCalendar&>(args[0].object()).SetDate(xbase::MakeDate(2021, 1, 3));
                       return xbase::Value();
                     })));
  calendar->SetEvent("OnChange", Handler::Block(Block([&](std::span<const xbase::Value> args) {
                       changes.push_back(args[1].date());
                       return xbase::Value();
                     })));
  calendar->Create(*form);
  QCalendarWidget* window = calendar->calendar();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(created, 1);
  EXPECT_EQ(window->verticalHeaderFormat(), QCalendarWidget::ISOWeekNumbers);
  EXPECT_EQ(window->firstDayOfWeek(), Qt::Monday);
  // 3 January 2021 is a Sunday of ISO week 53 of 2020.
  EXPECT_EQ(window->selectedDate(), QDate(2021, 1, 3));
  EXPECT_EQ(window->selectedDate().weekNumber(), 53);
  EXPECT_TRUE(changes.empty()) << "a date set from code raises nothing";

  // Setting the property moves the widget's selection without being taken as a choice.
  calendar->Set("dValue", xbase::Value::FromDate(xbase::MakeDate(2024, 2, 29)));
  EXPECT_EQ(window->selectedDate(), QDate(2024, 2, 29));
  EXPECT_TRUE(changes.empty());

  // Changing the widget's selection raises one OnChange, and date() follows the widget.
  window->setSelectedDate(QDate(2024, 3, 1));  // what a click or a key does
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0], xbase::MakeDate(2024, 3, 1));
  EXPECT_EQ(calendar->date(), xbase::MakeDate(2024, 3, 1));
}

}  // namespace
}  // namespace kit
