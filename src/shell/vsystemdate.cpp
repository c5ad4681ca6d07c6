/*
 * Builds the working-date dialog: a top banner panel, a month calendar and the Aplicar and
 * Cancelar buttons. Class registers MonthCalendarCreate and MonthCalendarChange by name.
 * CreateForm binds the calendar's OnCreate and OnChange to them before calling Create, so both are
 * in place while the calendar is created. Aplicar starts disabled, and the first date change
 * enables it.
 */
#include "shell/vsystemdate.h"

#include <QLocale>

#include "helpers/vappdata.h"
#include "platform/kit/app/font_map.h"
#include "platform/kit/controls/x_month_calendar.h"
#include "platform/kit/forms/pictures.h"
#include "platform/kit/forms/x_banner.h"
#include "platform/kit/forms/x_container.h"
#include "platform/xbase/dates.h"
#include "screen/controls/tglassbtn.h"
#include "screen/dialogs/msg_controls.h"
#include "shell/shell_controls.h"

vSystemDate::vSystemDate() : TForm(Kind::kDialog, Class()) {}

std::shared_ptr<const xbase::ClassInfo> vSystemDate::Class() {
  // A change event whose second argument is missing or is not a date does nothing; this handler
  // always returns nil.
  static const auto info =
      xbase::ClassBuilder<vSystemDate>("VSYSTEMDATE", TForm::Class())
          .Method("MonthCalendarChange",
                  [](xbase::Object& self, std::span<const xbase::Value> args) {
                    // The sender first, then the day.
                    if (args.size() > 1 && args[1].is_date()) static_cast<vSystemDate&>(self).MonthCalendarChange(args[1].date());
                    return xbase::Value();
                  })
          .Method("MonthCalendarCreate", HandlerMethod(&vSystemDate::MonthCalendarCreate))
          .Build();
  return info;
}

void vSystemDate::CreateForm() {
  SetCaption(QStringLiteral("Sistema"));
  SetBorderStyle(BorderStyle::kNone);
  SetClientSize(276, 278);
  widget()->setFont(kit::MakeFont({QStringLiteral("MS Sans Serif"), 8}));
  auto self = shared_from_this();

  oPanel1 = kit::CreateControl<kit::XPanel>(*this);
  oPanel1->SetBounds(0, 0, 276, 54);
  // Panel and calendar are both aligned to the top, so the calendar stacks directly below the
  // 54-pixel banner panel.
  oPanel1->set_align(Align::kTop);
  oBanner1 = MakeTitleBanner(*oPanel1, QStringLiteral("Fecha del Sistema"), QRect(0, 0, 276, 54),
                             kit::MakeFont({QStringLiteral("Arial"), 18, true}));

  oMonthCalendar = std::make_shared<kit::XMonthCalendar>();
  oMonthCalendar->SetEvent("OnCreate", self, "MonthCalendarCreate");
  oMonthCalendar->SetEvent("OnChange", self, "MonthCalendarChange");
  oMonthCalendar->Create(*this);
  // Month and day names in Spanish, whatever the desktop's language.
  oMonthCalendar->SetLocale(QLocale(QLocale::Spanish, QLocale::Mexico));
  oMonthCalendar->SetBounds(0, 54, 276, 178);
  oMonthCalendar->set_align(Align::kTop);

  const QFont narrow = kit::MakeFont({QStringLiteral("Arial Narrow"), 18});
  oBtnAplicar = MakeMsgButton(*this, MsgButtonKind::kAccept, QStringLiteral("&Aplicar"), QRect(12, 236, 122, 34), narrow);
  SetButtonPicture(*oBtnAplicar, QStringLiteral("bCheck_Ok"));
  // It stays disabled until MonthCalendarChange runs, so Aplicar cannot confirm a date that was
  // never picked.
  oBtnAplicar->SetEnabled(false);
  oBtnBmp1 = MakeMsgButton(*this, MsgButtonKind::kCancel, QStringLiteral("&Cancelar"), QRect(140, 236, 126, 34), narrow);
  SetButtonPicture(*oBtnBmp1, QStringLiteral("bCheckX"));
}

void vSystemDate::MonthCalendarChange(xbase::Date dDate) {
  oBtnAplicar->SetEnabled(true);
  oMonthCalendar->SetDate(dDate);
}

void vSystemDate::MonthCalendarCreate() {
  xbase::Value working;
  // The working date may be a date or a block that yields one; a block is called with no
  // arguments, and any exception from the lookup or the call leaves nil.
  try {
    working = AppData().Get("bFechadeTrabajo");
    if (working.is_block()) working = working.block().Call({});
  } catch (...) {
    working = xbase::Value();
  }
  // Any result that is not a usable date falls back to today: a block returning a number, for
  // example, or an empty date.
  const bool usable = working.is_date() && !working.date().empty();
  oMonthCalendar->SetDate(usable ? working.date() : xbase::Today());
}
