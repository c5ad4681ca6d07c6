#pragma once

#include <memory>

#include "platform/xbase/value.h"
#include "screen/forms/tform.h"

namespace kit {
class XBanner;
class XMonthCalendar;
class XPanel;
}  // namespace kit
class TGlassBtn;

// The working-date dialog: a borderless window with the banner "Fecha del Sistema", a month
// calendar with week numbers showing the working date (AppData:bFechadeTrabajo evaluated), and
// the buttons "&Aplicar" (result 1, enabled by the first date chosen) and "&Cancelar" (result
// 2, as Esc). The caller reads the chosen day from oMonthCalendar; with any other result the
// working date stays as it was. Closing hides the window.
class vSystemDate : public TForm {
 public:
  vSystemDate();
  static std::shared_ptr<const xbase::ClassInfo> Class();

  void CreateForm() override;
  // A day was chosen: "&Aplicar" is enabled and the calendar holds `dDate`.
  void MonthCalendarChange(xbase::Date dDate);
  // The calendar shows the working date; today when it is not a date.
  void MonthCalendarCreate();

  std::shared_ptr<kit::XMonthCalendar> oMonthCalendar;
  std::shared_ptr<kit::XPanel> oPanel1;
  std::shared_ptr<TGlassBtn> oBtnAplicar;
  std::shared_ptr<kit::XBanner> oBanner1;
  std::shared_ptr<TGlassBtn> oBtnBmp1;
};
