#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace kit::sheet {

// How a cell looks: its four edges, alignments, fill, number format, wrapping and font. Colours
// are RGB numbers (0xRRGGBB); nullopt is "automatic" (no fill, the default text colour).
enum class HAlign : uint8_t { kGeneral, kLeft, kCenter, kRight, kFill, kJustify, kCenterAcross, kDistributed };
enum class VAlign : uint8_t { kBottom, kTop, kCenter, kJustify, kDistributed };
enum class LineStyle : uint8_t { kNone, kContinuous, kDash, kDot, kDouble, kDashDot, kDashDotDot, kSlantDashDot };
enum class LineWeight : uint8_t { kHairline, kThin, kMedium, kThick };
enum class Underline : uint8_t { kNone, kSingle, kDouble, kSingleAccounting, kDoubleAccounting };
enum class Edge : uint8_t { kLeft, kRight, kTop, kBottom };

struct Border {
  LineStyle style = LineStyle::kNone;
  LineWeight weight = LineWeight::kThin;
  bool operator==(const Border&) const = default;
};

struct Font {
  std::string name = "Calibri";
  double size = 11;
  bool bold = false;
  bool italic = false;
  Underline underline = Underline::kNone;
  std::optional<uint32_t> color;
  bool operator==(const Font&) const = default;
};

struct Format {
  std::array<Border, 4> borders{};  // by Edge
  HAlign horizontal = HAlign::kGeneral;
  VAlign vertical = VAlign::kBottom;
  std::optional<uint32_t> fill;
  std::string number_format;  // "" is the general format
  bool wrap = false;
  Font font;
  bool operator==(const Format&) const = default;

  Border& border(Edge edge) { return borders[size_t(edge)]; }
  const Border& border(Edge edge) const { return borders[size_t(edge)]; }
  // A text that equal formats share, for lookups.
  std::string Key() const;
};

// The code of the spreadsheet's built-in short date format (number 14): a format of this code
// is written as that built-in format, which the program shows in the user's own date order.
inline constexpr char kBuiltInShortDate[] = "mm-dd-yy";
// Dates as the program writes them, whatever the spreadsheet program's language: a date cell
// without a number format of its own shows by it.
inline constexpr char kDateFormat[] = "dd/mm/yyyy";

// The 56 colours of the spreadsheet's standard palette, by index 1..56 (RGB); nullopt outside.
std::optional<uint32_t> PaletteColor(int index);
// The palette index of an RGB colour, 0 when it is not in the palette.
int PaletteIndex(uint32_t rgb);
// A Windows colour number (0x00BBGGRR) as RGB, and back.
uint32_t RgbFromWindows(double bgr);
double WindowsFromRgb(uint32_t rgb);

// The number of decimals a number format shows ("#,##0.00" -> 2); the first section only.
int FormatDecimals(const std::string& number_format);
// "#,##0" followed, when decimals > 0, by "." and that many zeros.
std::string ThousandsFormat(int decimals);

}  // namespace kit::sheet
