/*
 * Wraps a QCalendarWidget as an xbase control whose dValue property reads date() and writes
 * through SetDate. The user's clicks and selection moves go through Chosen, which stores a new
 * date and raises OnChange with it. SetDate stores the date and shows it with the widget's signals
 * blocked, so a date set by the program raises nothing. Before the widget exists SetDate only
 * stores the date; Create raises OnCreate once the base has made the window.
 */
#include "platform/kit/controls/x_month_calendar.h"

#include <QCalendarWidget>

#include "platform/kit/app/error_handler.h"
#include "platform/kit/app/qt_text.h"

namespace kit {

XMonthCalendar::XMonthCalendar(std::shared_ptr<const xbase::ClassInfo> info) : XControl(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> XMonthCalendar::Class() {
  // Built once on the first call and shared by every later call.
  static const auto info = xbase::ClassBuilder<XMonthCalendar>("XMONTHCALENDAR", XControl::Class())
                               .Property("dValue", xbase::MemberType::kDate,
                                         std::function<xbase::Value(const XMonthCalendar&)>(
                                             [](const XMonthCalendar& self) {
                                               return xbase::Value::FromDate(self.date());
                                             }),
                                         std::function<void(XMonthCalendar&, const xbase::Value&)>(
                                             [](XMonthCalendar& self, const xbase::Value& value) {
                                               self.SetDate(value.date());
                                             }))
                               .Build();
  return info;
}

QWidget* XMonthCalendar::MakeWidget(QWidget* parent) {
  auto* calendar = new QCalendarWidget(parent);
  calendar->setFirstDayOfWeek(Qt::Monday);
  calendar->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
  calendar->setGridVisible(false);
  // A weak pointer keeps the widget's handlers from holding the control alive; once the control is
  // gone they do nothing.
  std::weak_ptr<xbase::Object> weak = weak_from_this();
  auto chosen = [weak](QDate day) {
    auto self = std::static_pointer_cast<XMonthCalendar>(weak.lock());
    // The cast holds because the weak pointer was taken from this XMonthCalendar.
    if (self) RunAtBoundary([&] { self->Chosen(FromQDate(day)); });
  };
  // A click on a day, and the selection moved by the keys; SetDate blocks these.
  QObject::connect(calendar, &QCalendarWidget::clicked, calendar, chosen);
  // A click also moves the selection, so one click can reach chosen twice; the second call finds
  // the date equal to date_ and Chosen returns without a second OnChange.
  QObject::connect(calendar, &QCalendarWidget::selectionChanged, calendar,
                   [calendar, chosen] { chosen(calendar->selectedDate()); });
  return calendar;
}

void XMonthCalendar::Create(XControl& parent) {
  XControl::Create(parent);
  // Raised only after the base has made the window, so a handler's SetDate reaches the widget.
  RaiseEvent("OnCreate");
}

void XMonthCalendar::SetLocale(const QLocale& locale) {
  QCalendarWidget* window = calendar();
  if (window == nullptr) return;
  window->setLocale(locale);
  // Set again after the locale is applied, so the weeks keep starting on Monday whatever the
  // locale.
  window->setFirstDayOfWeek(Qt::Monday);
}

// Null while the widget is not made yet.
QCalendarWidget* XMonthCalendar::calendar() const { return qobject_cast<QCalendarWidget*>(widget()); }

void XMonthCalendar::SetDate(xbase::Date date) {
  date_ = date;
  QCalendarWidget* window = calendar();
  if (window == nullptr) return;
  // Blocks clicked and selectionChanged for this update, so the change never reaches Chosen.
  const QSignalBlocker quiet(window);
  // The empty date shows today while date_ stays empty.
  const QDate shown = date.empty() ? QDate::currentDate() : ToQDate(date);
  window->setSelectedDate(shown);
  // Turns to the shown date's month so the selected day is visible.
  window->setCurrentPage(shown.year(), shown.month());
}

void XMonthCalendar::Chosen(xbase::Date date) {
  // A click on the day already chosen changes nothing.
  if (date == date_) return;
  date_ = date;
  // OnChange gets the new date as its argument.
  xbase::Value args[] = {xbase::Value::FromDate(date)};
  RaiseEvent("OnChange", args);
}

}  // namespace kit
