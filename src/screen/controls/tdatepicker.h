#pragma once

#include <array>
#include <memory>
#include <optional>

#include "platform/kit/controls/x_datepicker.h"

// The system's date picker: the kit's date edit whose drop-down month calendar takes the colours
// below (red + green * 256 + blue * 65536). Each is applied to the calendar whenever it is set
// and when the calendar opens.
//
// xbase members: nClrText (black: the days), nClrPane (light sky blue: around the month),
// nClrMonthPane (light sky blue: the month), nClrTitlePane (the system's highlight colour, the
// toolkit's counterpart of the active caption), nClrTitleText (the highlighted-text colour),
// nClrTrailingText (the style's dark shadow colour: days of the neighbouring months). The
// system colours are read from the application's palette until a value is assigned.
class TDatePicker : public kit::XDatePicker {
 public:
  explicit TDatePicker(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  void Create(kit::XControl& parent) override;

  enum Colour { kText, kPane, kMonthPane, kTitlePane, kTitleText, kTrailingText, kColourCount };
  // The colour in force: the one assigned, else the default.
  double colour(Colour which) const;
  void SetColour(Colour which, double colour);

 private:
  void ApplyColours();

  std::array<std::optional<double>, kColourCount> colours_;
};
