/*
 * Registers TDATEPICKER with six colour properties. Each property is an optional override in
 * colours_, indexed by the Colour enum. Reading a property answers the override, or a default
 * computed on the spot. Setting one stores it and pushes all six colours to the kit's calendar.
 * Create pushes them again once the widget exists.
 */
#include "screen/controls/tdatepicker.h"

#include <QGuiApplication>
#include <QPalette>

#include "screen/controls/edit_rules.h"

namespace {

// Packs a QColor into the xBase number red + green * 256 + blue * 65536; alpha is dropped.
double FromQColor(const QColor& colour) { return edit_rules::Rgb(colour.red(), colour.green(), colour.blue()); }

}  // namespace

TDatePicker::TDatePicker(std::shared_ptr<const xbase::ClassInfo> info) : XDatePicker(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> TDatePicker::Class() {
  static const auto info = [] {
    xbase::ClassBuilder<TDatePicker> builder("TDATEPICKER", XDatePicker::Class());
    const std::pair<const char*, Colour> members[] = {
        {"nClrText", kText},           {"nClrPane", kPane},           {"nClrMonthPane", kMonthPane},
        {"nClrTitlePane", kTitlePane}, {"nClrTitleText", kTitleText}, {"nClrTrailingText", kTrailingText}};
    // Each name gets its own getter and setter, and each lambda captures its own enum value.
    for (const auto& [name, which] : members) {
      builder.Property(
          name, xbase::MemberType::kNumber,
          [which](const TDatePicker& self) { return xbase::Value::Number(self.colour(which)); },
          [which](TDatePicker& self, const xbase::Value& colour) { self.SetColour(which, colour.number()); });
    }
    return builder.Build();
  }();
  return info;
}

void TDatePicker::Create(kit::XControl& parent) {
  XDatePicker::Create(parent);
  ApplyColours();
}

double TDatePicker::colour(Colour which) const {
  if (colours_[which]) return *colours_[which];
  const QPalette system = QGuiApplication::palette();
  switch (which) {
    case kText:
      return edit_rules::kBlack;
    case kPane:
    case kMonthPane:
      return edit_rules::kLightSkyBlue;
    case kTitlePane:
      return FromQColor(system.color(QPalette::Active, QPalette::Highlight));
    case kTitleText:
      return FromQColor(system.color(QPalette::Active, QPalette::HighlightedText));
    case kTrailingText:
    case kColourCount:
      break;
  }
  // kTrailingText reaches this line and takes the palette's Dark colour, read without a colour
  // group.
  return FromQColor(system.color(QPalette::Dark));
}

void TDatePicker::SetColour(Colour which, double colour) {
  colours_[which] = colour;
  ApplyColours();
}

void TDatePicker::ApplyColours() {
  // Each colour goes through ToColor, the inverse of FromQColor.
  const auto qt = [this](Colour which) { return edit_rules::ToColor(xbase::Value::Number(colour(which))); };
  SetCalendarColours(CalendarColours{qt(kText), qt(kPane), qt(kMonthPane), qt(kTitlePane), qt(kTitleText),
                                     qt(kTrailingText)});
}
