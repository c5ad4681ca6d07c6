/*
 * Implements a date edit on top of XEdit. The date lives in date_, and Show writes it to the line
 * edit. Commit parses the typed text back on Enter, on focus loss and before the calendar opens;
 * when the text is no date, it keeps the old date and records a reason. A QCalendarWidget popup,
 * created once as a named child of the edit and found again by that name, hands a day to Chosen.
 * Chosen sets the date and writes a bound field. DateFitter shrinks the font so a whole date fits
 * beside the calendar button.
 */
#include "platform/kit/controls/x_datepicker.h"

#include <algorithm>

#include <QAction>
#include <QCalendarWidget>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStyle>
#include <QTextCharFormat>

#include "platform/kit/app/error_handler.h"
#include "platform/kit/app/plain_text.h"
#include "platform/kit/app/qt_text.h"
#include "platform/xbase/dates.h"

namespace kit {

namespace {

constexpr char kCalendarName[] = "DatePickerCalendar";

// The date format as the user reads it ("dd/mm/aaaa").
QString FormatHint() {
  return FromCp1252(std::string(xbase::kDateFormat)).replace(QLatin1Char('y'), QLatin1Char('a'));
}

// The days of the months before and after the one shown that the calendar's six weeks may show.
void MarkTrailingDays(QCalendarWidget& calendar, const QColor& colour, int year, int month) {
  // A null date clears every earlier mark, including those of the page shown before, before the
  // new page is marked.
  calendar.setDateTextFormat(QDate(), QTextCharFormat());
  QTextCharFormat trailing;
  trailing.setForeground(colour);
  const QDate first(year, month, 1);
  const QDate last = first.addMonths(1).addDays(-1);
  // Fourteen days on each side cover the neighbouring days of six weeks. For June 2023 this marks
  // 18–31 May and 1–14 July.
  for (int day = 1; day <= 14; ++day) {
    calendar.setDateTextFormat(first.addDays(-day), trailing);
    calendar.setDateTextFormat(last.addDays(day), trailing);
  }
}

// Keeps a whole date readable in a narrow box: when "00/00/0000" does not fit beside the
// calendar button at the box's font, the font steps down (half a point at a time, not below 6
// points) until it does; a wider box gives the font back.
class DateFitter final : public QObject {
 public:
  // Parented to the edit, so it is deleted with it. font_ is the size each fitting starts from.
  explicit DateFitter(QLineEdit* line) : QObject(line), line_(line), font_(line->font()) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    // fitting_ keeps the filter's own setFont from resetting font_ to a shrunk size.
    if (watched != line_ || fitting_) return false;
    if (event->type() == QEvent::FontChange) {
      font_ = line_->font();  // the program set a font of its own: fit from that one
      Fit();
    } else if (event->type() == QEvent::Resize) {
      Fit();
    }
    return false;
  }

 private:
  void Fit() {
    const QString sample = FromCp1252(std::string(xbase::kDateFormat)).replace(QRegularExpression(QStringLiteral("[dmy]")),
                                                                                QStringLiteral("0"));
    const int button = line_->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, line_) + 8;
    const QMargins margins = line_->textMargins() + line_->contentsMargins();
    const int room = line_->width() - margins.left() - margins.right() - button - 6;
    QFont font = font_;
    // Starts from font_ every time, so a wider box grows the font back. A 10-point font tries 9.5,
    // then 9.0, and so on. A pixel-sized font has no point size (pointSizeF gives -1) and is left
    // unchanged.
    while (QFontMetrics(font).horizontalAdvance(sample) > room && font.pointSizeF() > 6.0) {
      font.setPointSizeF(font.pointSizeF() - 0.5);
    }
    if (font == line_->font()) return;
    fitting_ = true;
    line_->setFont(font);
    fitting_ = false;
  }

  QLineEdit* line_;
  QFont font_;
  bool fitting_ = false;
};

}  // namespace

XDatePicker::XDatePicker(std::shared_ptr<const xbase::ClassInfo> info) : XEdit(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> XDatePicker::Class() {
  static const auto info = xbase::ClassBuilder<XDatePicker>("XDATEPICKER", XEdit::Class()).Build();
  return info;
}

void XDatePicker::Create(XControl& parent) {
  XEdit::Create(parent);
  auto* line = qobject_cast<QLineEdit*>(widget());
  if (line == nullptr) return;
  // Caps typing at the format's length, e.g. ten characters for "dd/mm/yyyy".
  line->setMaxLength(int(xbase::kDateFormat.size()));
  line->installEventFilter(new DateFitter(line));
  // This trailing action is the calendar button that the font fitting leaves room for.
  QAction* button = line->addAction(line->style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
  std::weak_ptr<xbase::Object> weak_self = weak_from_this();
  QObject::connect(button, &QAction::triggered, line, [weak_self] {
    auto self = std::static_pointer_cast<XDatePicker>(weak_self.lock());
    if (self) RunAtBoundary([&] { self->ShowCalendar(); });
  });
  Show();
}

void XDatePicker::SetDate(xbase::Date date) {
  date_ = date;
  // A date set from anywhere clears the refusal reason, and with it the tooltip.
  reason_.clear();
  Show();
}

void XDatePicker::Blank() { SetDate(xbase::Date()); }

void XDatePicker::Show() {
  auto* line = qobject_cast<QLineEdit*>(widget());
  if (line == nullptr) return;
  // The empty date shows as nothing, so that there is room to type.
  const QString shown = date_.empty() ? QString() : FromCp1252(xbase::DateToText(date_));
  // Only differing text is set, so an unchanged date leaves the cursor and the textChanged signal
  // alone.
  if (line->text() != shown) line->setText(shown);
  line->setToolTip(PlainToolTip(reason_));
}

bool XDatePicker::Commit() {
  auto* line = qobject_cast<QLineEdit*>(widget());
  if (line == nullptr) return false;
  const QString typed = line->text().trimmed();
  // A text with no digits, such as "" or " / / ", is the empty date and is always taken.
  const bool any_digit = std::any_of(typed.begin(), typed.end(), [](QChar c) { return c.isDigit(); });
  if (!any_digit) {
    SetDate(xbase::Date());
    return true;
  }
  const xbase::Date parsed = xbase::TextToDate(ToCp1252(typed));
  if (parsed.empty()) {
    // The reason names the date kept, or the empty date. Show then puts the kept date's text back
    // into the edit.
    const QString kept = date_.empty() ? QStringLiteral("la fecha vacía") : FromCp1252(xbase::DateToText(date_));
    reason_ = QStringLiteral("«%1» no es una fecha válida (%2); se conserva %3").arg(typed, FormatHint(), kept);
    Show();
    return false;
  }
  SetDate(parsed);
  return true;
}

bool XDatePicker::KeyDown(QKeyEvent& event) {
  const bool alt_down = event.key() == Qt::Key_Down && event.modifiers() == Qt::AltModifier;
  // F4 without modifiers and Alt+Down open the calendar and are consumed.
  if ((event.key() == Qt::Key_F4 && event.modifiers() == Qt::NoModifier) || alt_down) {
    ShowCalendar();
    return true;
  }
  // Enter parses the text first. The key is not consumed, so the edit's Enter handling then writes
  // the bound field from the date just read.
  if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) Commit();
  return XEdit::KeyDown(event);
}

QString XDatePicker::FilterTyped(const QString& typed, int position) {
  QString accepted;
  for (QChar c : XEdit::FilterTyped(typed, position)) {
    // Letters never count as separators, even when the format has them, so only digits and the
    // format's punctuation pass: "1a/" becomes "1/".
    const bool separator = !c.isLetterOrNumber() && FromCp1252(std::string(xbase::kDateFormat)).contains(c);
    if (c.isDigit() || separator) accepted.append(c);
  }
  return accepted;
}

void XDatePicker::FocusChanged(bool has_focus) {
  // Parsed before the base handling, and so before the focus-out handler writes the bound field.
  if (!has_focus) Commit();
  XEdit::FocusChanged(has_focus);
}

// The field gets the parsed date, not the text, so a refused text leaves the value unchanged and
// nothing new is written.
xbase::Value XDatePicker::EditedValue() { return xbase::Value::FromDate(date_); }

void XDatePicker::ShowValue(const xbase::Value& value) {
  if (value.is_date()) return SetDate(value.date());
  if (value.is_text()) return SetDate(xbase::TextToDate(value.text()));
  SetDate(xbase::Date());
}

QCalendarWidget* XDatePicker::calendar() const {
  if (widget() == nullptr) return nullptr;
  auto* found = widget()->findChild<QCalendarWidget*>(QLatin1String(kCalendarName), Qt::FindDirectChildrenOnly);
  // A closed popup stays a hidden child and is reused, so a hidden one counts as closed.
  return found != nullptr && found->isVisible() ? found : nullptr;
}

QCalendarWidget* XDatePicker::ShowCalendar() {
  QWidget* edit = widget();
  if (edit == nullptr) return nullptr;
  // Typed text is read first, so the calendar opens on it.
  Commit();
  auto* month = edit->findChild<QCalendarWidget*>(QLatin1String(kCalendarName), Qt::FindDirectChildrenOnly);
  if (month == nullptr) {
    month = new QCalendarWidget(edit);
    month->setObjectName(QLatin1String(kCalendarName));
    // As a popup it is a top-level window that closes on a click outside it.
    month->setWindowFlags(Qt::Popup);
    std::weak_ptr<xbase::Object> weak_self = weak_from_this();
    const auto chosen = [weak_self](QDate day) {
      auto self = std::static_pointer_cast<XDatePicker>(weak_self.lock());
      if (self) RunAtBoundary([&] { self->Chosen(FromQDate(day)); });
    };
    QObject::connect(month, &QCalendarWidget::clicked, month, chosen);
    QObject::connect(month, &QCalendarWidget::activated, month, chosen);
    QObject::connect(month, &QCalendarWidget::currentPageChanged, month, [weak_self, month](int year, int page) {
      auto self = std::static_pointer_cast<XDatePicker>(weak_self.lock());
      if (self && self->colours_.trailing_text) MarkTrailingDays(*month, *self->colours_.trailing_text, year, page);
    });
  }
  const QDate shown = date_.empty() ? QDate::currentDate() : ToQDate(date_);
  month->setSelectedDate(shown);
  SetCalendarColours(colours_);
  // A popup is placed in screen coordinates, here just below the edit's bottom-left corner.
  month->move(edit->mapToGlobal(QPoint(0, edit->height())));
  month->show();
  month->setFocus(Qt::PopupFocusReason);
  return month;
}

void XDatePicker::SetCalendarColours(const CalendarColours& colours) {
  // Kept even when no calendar exists yet; ShowCalendar applies it again on each opening.
  colours_ = colours;
  auto* month = widget() == nullptr ? nullptr
                                    : widget()->findChild<QCalendarWidget*>(QLatin1String(kCalendarName),
                                                                            Qt::FindDirectChildrenOnly);
  if (month == nullptr) return;
  QPalette palette = month->palette();
  if (colours_.pane) palette.setColor(QPalette::Window, *colours_.pane);
  if (colours_.month_pane) palette.setColor(QPalette::Base, *colours_.month_pane);
  if (colours_.text) palette.setColor(QPalette::Text, *colours_.text);
  month->setPalette(palette);
  if (colours_.text) {
    QTextCharFormat days;
    days.setForeground(*colours_.text);
    for (int weekday = Qt::Monday; weekday <= Qt::Sunday; ++weekday) {
      month->setWeekdayTextFormat(Qt::DayOfWeek(weekday), days);
    }
  }
  // The title bar is found by Qt's internal object name; when it is not found, the title colours
  // are skipped.
  if (auto* title = month->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"))) {
    QPalette title_palette = title->palette();
    if (colours_.title_pane) {
      title_palette.setColor(QPalette::Window, *colours_.title_pane);
      title_palette.setColor(QPalette::Button, *colours_.title_pane);
      title->setAutoFillBackground(true);
    }
    if (colours_.title_text) {
      title_palette.setColor(QPalette::WindowText, *colours_.title_text);
      title_palette.setColor(QPalette::ButtonText, *colours_.title_text);
    }
    title->setPalette(title_palette);
  }
  if (colours_.trailing_text) {
    MarkTrailingDays(*month, *colours_.trailing_text, month->yearShown(), month->monthShown());
  }
}

void XDatePicker::Chosen(xbase::Date date) {
  SetDate(date);
  if (auto* month = calendar()) month->close();
  // Focus comes back to the edit, and the chosen date is written to a bound field at once rather
  // than at the next focus loss.
  if (widget() != nullptr) widget()->setFocus(Qt::PopupFocusReason);
  CommitToField();
}

}  // namespace kit
