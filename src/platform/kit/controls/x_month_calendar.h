#pragma once

#include <memory>

#include "platform/kit/app/x_component.h"
#include "platform/xbase/value.h"

class QCalendarWidget;
class QLocale;

namespace kit {

// A month calendar: one month of days, weeks starting on Monday, with the ISO week numbers down
// its left side. Choosing a day (a click, or the keys) makes it the date and raises
// OnChange (oSender, dDate); setting the date from code raises nothing. OnCreate (oSender) is
// raised once the window exists, so that a handler can set the first date.
//
// xbase member: dValue (the date; the empty date stands for none and shows today).
class XMonthCalendar : public XControl {
 public:
  explicit XMonthCalendar(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  void Create(XControl& parent) override;
  xbase::Date date() const { return date_; }
  void SetDate(xbase::Date date);
  // The language of the month and day names; the weeks still start on Monday.
  void SetLocale(const QLocale& locale);
  QCalendarWidget* calendar() const;

 protected:
  QWidget* MakeWidget(QWidget* parent) override;

 private:
  void Chosen(xbase::Date date);

  xbase::Date date_;
};

}  // namespace kit
