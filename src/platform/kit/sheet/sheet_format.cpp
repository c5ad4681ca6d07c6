/*
 * Builds lookup keys for cell formats and converts colours and number formats: a palette index to
 * RGB and back, a Windows BGR number to RGB and back, a number format to its count of decimals,
 * and a decimal count to a thousands format. The functions keep no state; the palette is a fixed
 * table read by index.
 */
#include "platform/kit/sheet/sheet_format.h"

#include <algorithm>
#include <cmath>

namespace kit::sheet {

namespace {

// The spreadsheet's standard palette, index 1 first.
constexpr std::array<uint32_t, 56> kPalette = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
    0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
    0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
    0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
    0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

// An absent colour writes "-" and a present one its decimal value; each ends in '|', so it cannot
// run into the next field.
void AddColor(std::string& key, const std::optional<uint32_t>& color) {
  key += color ? std::to_string(*color) : std::string("-");
  key += '|';
}

}  // namespace

// Every field of Format and Font goes into the key, so equal formats give equal keys, which
// Workbook::Intern relies on to give them one shared id. Each enum is written as one character
// counted up from '0'.
std::string Format::Key() const {
  std::string key;
  for (const Border& edge : borders) {
    key += char('0' + int(edge.style));
    key += char('0' + int(edge.weight));
  }
  key += char('0' + int(horizontal));
  key += char('0' + int(vertical));
  key += wrap ? 'w' : '-';
  AddColor(key, fill);
  key += number_format + '|';
  key += font.name + '|' + std::to_string(font.size) + '|';
  key += font.bold ? 'b' : '-';
  key += font.italic ? 'i' : '-';
  key += char('0' + int(font.underline));
  AddColor(key, font.color);
  return key;
}

std::optional<uint32_t> PaletteColor(int index) {
  if (index < 1 || index > int(kPalette.size())) return std::nullopt;
  return kPalette[size_t(index - 1)];
}

int PaletteIndex(uint32_t rgb) {
  // The first matching entry wins, so a colour found at several indexes answers the lowest one.
  const auto found = std::find(kPalette.begin(), kPalette.end(), rgb);
  return found == kPalette.end() ? 0 : int(found - kPalette.begin()) + 1;
}

uint32_t RgbFromWindows(double bgr) {
  // Input is clamped to 0..0xFFFFFF and truncated, then the low and high bytes swap places:
  // 0x0000FF becomes 0xFF0000.
  const auto value = uint32_t(std::clamp(bgr, 0.0, double(0xFFFFFF)));
  return ((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF);
}

// The same byte swap the other way; applying it twice gives back the colour.
double WindowsFromRgb(uint32_t rgb) { return double(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF)); }

int FormatDecimals(const std::string& number_format) {
  // Only the part before the first ';' counts, and only the '0' and '#' right after its first '.':
  // "0.00#;(0.0)" gives 3.
  const std::string first = number_format.substr(0, number_format.find(';'));
  const size_t point = first.find('.');
  if (point == std::string::npos) return 0;
  int decimals = 0;
  for (size_t index = point + 1; index < first.size() && (first[index] == '0' || first[index] == '#'); ++index) {
    ++decimals;
  }
  return decimals;
}

std::string ThousandsFormat(int decimals) {
  std::string format = "#,##0";
  // ThousandsFormat(2) gives "#,##0.00"; zero or negative decimals give "#,##0".
  if (decimals > 0) format += "." + std::string(size_t(decimals), '0');
  return format;
}

}  // namespace kit::sheet
