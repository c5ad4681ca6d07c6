#pragma once

#include <memory>
#include <optional>

#include <QColor>
#include <QString>

#include "platform/kit/controls/x_edit.h"
#include "platform/xbase/value.h"

class QCalendarWidget;

namespace kit {

// A date edit with a drop-down month calendar. The date shows and is typed in the system's date
// format (xbase::kDateFormat, "dd/mm/yyyy"; a two-digit year is read with the epoch). The text is
// read back when the edit loses the focus or Enter is pressed: a text with no digits is the empty
// date; a text that does not name a day leaves the date as it was, shows it again and puts the
// reason in the edit's tooltip until a valid text is read. Only digits and the format's
// separators can be typed.
//
// The button at the right end, F4 and Alt+Down open the calendar; clicking a day (or Enter on
// it) makes it the date and closes the calendar, Esc closes it and changes nothing.
class XDatePicker : public XEdit {
 public:
  // The calendar's colours; unset ones keep the style's.
  struct CalendarColours {
    std::optional<QColor> text;           // the days
    std::optional<QColor> pane;           // around the month
    std::optional<QColor> month_pane;     // the month's days
    std::optional<QColor> title_pane;     // the title bar with month and year
    std::optional<QColor> title_text;
    std::optional<QColor> trailing_text;  // the days of the neighbouring months
  };

  explicit XDatePicker(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  xbase::Date date() const { return date_; }
  void SetDate(xbase::Date date);
  // Why the last text read back was refused; empty when it was taken.
  const QString& reason() const { return reason_; }
  // Reads the window's text back now; answers whether it became the date.
  bool Commit();

  void SetCalendarColours(const CalendarColours& colours);
  const CalendarColours& calendar_colours() const { return colours_; }
  // Opens the drop-down calendar on the current date (today for the empty date) and answers it;
  // it belongs to the edit's window. Null before the window exists.
  QCalendarWidget* ShowCalendar();
  // The calendar while it is open, else null.
  QCalendarWidget* calendar() const;

  void Create(XControl& parent) override;
  // The empty date.
  void Blank() override;
  bool KeyDown(QKeyEvent& event) override;
  QString FilterTyped(const QString& typed, int position) override;
  void FocusChanged(bool has_focus) override;
  xbase::Value EditedValue() override;
  void ShowValue(const xbase::Value& value) override;

 private:
  void Show();
  void Chosen(xbase::Date date);

  xbase::Date date_;
  QString reason_;
  CalendarColours colours_;
};

}  // namespace kit
