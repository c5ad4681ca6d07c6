// Codes drawn as a document prints them (300 dpi, tenths of a millimetre, module width 2) and
// read back by independent decoders, and by the published digit table where no decoder reads
// the symbology.
#include <zbar.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "printing/barcode_encoder.h"
#include "printing/barcode_painter.h"
#include "printing/barcode_readers.h"

namespace {

using printing_testing::Bytes;
using printing_testing::ReadWithZxing;

constexpr double kDotsPerInch = 300;
constexpr double kPixelsPerUnit = kDotsPerInch / 254.0;  // a unit is a tenth of a millimetre
constexpr double kModuleWidth = 2;
constexpr double kQuietZone = 60;
constexpr double kBarLength = 150;

// The code drawn inside a white margin; bars run along x when `horizontal`.
QImage Draw(const std::string& modules, bool horizontal) {
  const double length = static_cast<double>(modules.size()) * kModuleWidth;
  const double across = horizontal ? length + 2 * kQuietZone : kBarLength + 2 * kQuietZone;
  const double down = horizontal ? kBarLength + 2 * kQuietZone : length + 2 * kQuietZone;
  QImage image(static_cast<int>(std::ceil(across * kPixelsPerUnit)), static_cast<int>(std::ceil(down * kPixelsPerUnit)),
               QImage::Format_Grayscale8);
  image.fill(Qt::white);
  const int dots_per_meter = static_cast<int>(std::lround(kDotsPerInch / 0.0254));
  image.setDotsPerMeterX(dots_per_meter);
  image.setDotsPerMeterY(dots_per_meter);
  QPainter painter(&image);
  painter.scale(kPixelsPerUnit, kPixelsPerUnit);
  printing::BarcodeArea area{kQuietZone, kQuietZone, kQuietZone + kBarLength, kQuietZone + kBarLength, kModuleWidth,
                             horizontal};
  if (horizontal) {
    area.right = kQuietZone + length;
  } else {
    area.bottom = kQuietZone + length;
  }
  printing::PaintModules(painter, modules, area);
  return image;
}

std::optional<std::string> ReadWithZbar(const QImage& image, zbar::zbar_symbol_type_t type) {
  std::vector<uint8_t> bytes = Bytes(image);
  zbar::zbar_image_scanner_t* scanner = zbar::zbar_image_scanner_create();
  zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
  zbar::zbar_image_scanner_set_config(scanner, type, zbar::ZBAR_CFG_ENABLE, 1);
  // zbar finds UPC-A through its EAN-13 decoder.
  if (type == zbar::ZBAR_UPCA) zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_EAN13, zbar::ZBAR_CFG_ENABLE, 1);
  zbar::zbar_image_t* frame = zbar::zbar_image_create();
  zbar::zbar_image_set_format(frame, zbar_fourcc('Y', '8', '0', '0'));
  zbar::zbar_image_set_size(frame, unsigned(image.width()), unsigned(image.height()));
  zbar::zbar_image_set_data(frame, bytes.data(), bytes.size(), nullptr);
  std::optional<std::string> read;
  if (zbar::zbar_scan_image(scanner, frame) > 0) {
    for (const zbar::zbar_symbol_t* symbol = zbar::zbar_image_first_symbol(frame); symbol != nullptr;
         symbol = zbar::zbar_symbol_next(symbol)) {
      if (zbar::zbar_symbol_get_type(symbol) != type) continue;
      read = std::string(zbar::zbar_symbol_get_data(symbol), zbar::zbar_symbol_get_data_length(symbol));
      break;
    }
  }
  zbar::zbar_image_destroy(frame);
  zbar::zbar_image_scanner_destroy(scanner);
  return read;
}

struct DecodeCase {
  int type;
  std::string value;
  std::string read;  // what a reader gives: the value and any check character
  std::optional<ZXing::BarcodeFormat> zxing;
  std::optional<zbar::zbar_symbol_type_t> zbar;
};

TEST(BarcodeDecodeTest, ReadersGiveBackTheValueHorizontalAndVertical) {
  using F = ZXing::BarcodeFormat;
  const DecodeCase cases[] = {
      {printing::kCode39, "CODE39", "CODE39", F::Code39, zbar::ZBAR_CODE39},
      {printing::kCode39, "fondo fijo-1", "FONDO FIJO-1", F::Code39, zbar::ZBAR_CODE39},
      // Modulo 43: C12 O24 D13 E14 3 9 -> 75 -> W.
      {printing::kCode39Check, "CODE39", "CODE39W", F::Code39, zbar::ZBAR_CODE39},
      {printing::kCode128Auto, "12345", "12345", F::Code128, zbar::ZBAR_CODE128},
      {printing::kCode128Auto, "0123456789", "0123456789", F::Code128, zbar::ZBAR_CODE128},
      {printing::kCode128Auto, "Fondo Fijo 2026", "Fondo Fijo 2026", F::Code128, zbar::ZBAR_CODE128},
      // Set A with lower case: one shifted, a run latched and latched back.
      {printing::kCode128A, "Ab\tcd\x01X", "Ab\tcd\x01X", F::Code128, zbar::ZBAR_CODE128},
      {printing::kCode128Auto, std::string("\x01\x02\x03x", 4), std::string("\x01\x02\x03x", 4), F::Code128,
       zbar::ZBAR_CODE128},
      // Set B with control characters: one shifted, a run latched and latched back.
      {printing::kCode128B, "a\tb\r\nc", "a\tb\r\nc", F::Code128, zbar::ZBAR_CODE128},
      {printing::kCode128C, "123", "123", F::Code128, zbar::ZBAR_CODE128},
      {printing::kCode128C, "9876543", "9876543", F::Code128, zbar::ZBAR_CODE128},
      {printing::kEan13, "590123412345", "5901234123457", F::EAN13, zbar::ZBAR_EAN13},
      {printing::kEan13, "400638133393", "4006381333931", F::EAN13, zbar::ZBAR_EAN13},
      {printing::kEan8, "9638507", "96385074", F::EAN8, zbar::ZBAR_EAN8},
      {printing::kUpcA, "03600029145", "036000291452", F::UPCA, zbar::ZBAR_UPCA},
      {printing::kCodabar, "A40156B", "A40156B", F::Codabar, zbar::ZBAR_CODABAR},
      {printing::kCodabar, "t12-3.4$n", "A12-3.4$B", F::Codabar, zbar::ZBAR_CODABAR},
      {printing::kAddOn5, "52495", "52495", std::nullopt, zbar::ZBAR_EAN5},
      {printing::kInterleaved25, "123456", "123456", F::ITF, zbar::ZBAR_I25},
      {printing::kInterleaved25, "1234567", "01234567", F::ITF, zbar::ZBAR_I25},
      // Weights 3 and 1 from the right: 15 + 4 + 9 + 2 + 3 = 33 -> 7.
      {printing::kInterleaved25Check, "12345", "123457", F::ITF, zbar::ZBAR_I25},
  };
  for (const DecodeCase& c : cases) {
    const std::string modules = printing::BarcodeModules(c.type, c.value);
    for (bool horizontal : {true, false}) {
      SCOPED_TRACE(std::to_string(c.type) + " " + c.value + (horizontal ? " horizontal" : " vertical"));
      const QImage image = Draw(modules, horizontal);
      if (c.zxing) {
        EXPECT_EQ(ReadWithZxing(image, *c.zxing), c.read);
      }
      if (c.zbar) {
        EXPECT_EQ(ReadWithZbar(image, *c.zbar), c.read);
      }
    }
  }
}

// The published 2 of 5 digit patterns, N narrow and W wide.
constexpr const char* kTwoOfFive[10] = {"NNWWN", "WNNNW", "NWNNW", "WWNNN", "NNWNW",
                                        "WNWNN", "NWWNN", "NNNWW", "WNNWN", "NWNWN"};

// The element widths along the middle scan line, bar first, from the first dark pixel to the
// last, as N (about one module) or W (about three).
std::string Elements(const QImage& image, bool horizontal) {
  const int length = horizontal ? image.width() : image.height();
  auto dark = [&](int at) {
    const int x = horizontal ? at : image.width() / 2;
    const int y = horizontal ? image.height() / 2 : at;
    return qGray(image.pixel(x, y)) < 128;
  };
  int first = 0, last = length - 1;
  while (first < length && !dark(first)) ++first;
  while (last > first && !dark(last)) --last;
  const double module_pixels = kModuleWidth * kPixelsPerUnit;
  std::string elements;
  for (int at = first; at <= last;) {
    const bool colour = dark(at);
    int end = at;
    while (end <= last && dark(end) == colour) ++end;
    const long modules = std::lround((end - at) / module_pixels);
    elements += modules >= 2 ? 'W' : 'N';
    at = end;
  }
  return elements;
}

std::string DigitOf(const std::string& pattern) {
  for (int digit = 0; digit < 10; ++digit) {
    if (pattern == kTwoOfFive[digit]) return std::to_string(digit);
  }
  return "?";
}

// Industrial: every bar carries information and every space is narrow; start W W N, stop W N W.
std::string ReadIndustrial(const std::string& elements) {
  std::string bars;
  for (size_t i = 0; i < elements.size(); i += 2) bars += elements[i];
  for (size_t i = 1; i < elements.size(); i += 2) {
    if (elements[i] != 'N') return "wide space";
  }
  if (bars.size() < 6 || bars.substr(0, 3) != "WWN" || bars.substr(bars.size() - 3) != "WNW") return "no start or stop";
  std::string digits;
  for (size_t i = 3; i + 3 < bars.size(); i += 5) digits += DigitOf(bars.substr(i, 5));
  return digits;
}

// Matrix: bars and spaces both carry information, five elements and a narrow space per digit,
// between a start of six elements and a stop of five.
std::string ReadMatrix(const std::string& elements) {
  if (elements.size() < 11) return "too short";
  std::string digits;
  for (size_t i = 6; i + 5 < elements.size(); i += 6) {
    if (elements[i + 5] != 'N') return "wide separator";
    digits += DigitOf(elements.substr(i, 5));
  }
  return digits;
}

TEST(BarcodeDecodeTest, IndustrialAndMatrixReadThroughThePublishedDigitTable) {
  struct Case {
    int type;
    const char* value;
    const char* read;
  };
  const Case cases[] = {
      {printing::kIndustrial25, "1234567890", "1234567890"},
      // 7x3 + 6 + 5x3 + 4 + 3x3 + 2 + 1x3 = 60 -> 0; 3x3 + 2 + 1x3 = 14 -> 6.
      {printing::kIndustrial25Check, "1234567", "12345670"},
      {printing::kIndustrial25Check, "123", "1236"},
      {printing::kMatrix25, "9081726354", "9081726354"},
      {printing::kMatrix25Check, "123", "1236"},
      {printing::kMatrix25Check, "1234567", "12345670"},
  };
  for (const Case& c : cases) {
    const std::string modules = printing::BarcodeModules(c.type, c.value);
    for (bool horizontal : {true, false}) {
      SCOPED_TRACE(std::to_string(c.type) + " " + c.value + (horizontal ? " horizontal" : " vertical"));
      const std::string elements = Elements(Draw(modules, horizontal), horizontal);
      const bool industrial = c.type == printing::kIndustrial25 || c.type == printing::kIndustrial25Check;
      EXPECT_EQ(industrial ? ReadIndustrial(elements) : ReadMatrix(elements), c.read) << elements;
    }
  }
}

int DarkPixels(const QImage& image) {
  int dark = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
  }
  return dark;
}

TEST(BarcodeDecodeTest, DarkPixelsAreTheBarsArea) {
  const std::string modules = "1101001110";
  struct Case {
    double module_width;
    bool horizontal;
    int bar_pixels;  // the width of one module as drawn
  };
  // A module width below 1 draws one unit wide.
  const Case cases[] = {{3, true, 3}, {3, false, 3}, {1, true, 1}, {0, true, 1}, {-1, false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.module_width) + (c.horizontal ? " horizontal" : " vertical"));
    QImage image(60, 60, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    printing::PaintModules(painter, modules, {5, 7, 45, 47, c.module_width, c.horizontal});
    painter.end();
    EXPECT_EQ(DarkPixels(image), 6 * c.bar_pixels * 40);
    // The first bar starts at the area's corner.
    EXPECT_LT(qGray(image.pixel(5, 7)), 128);
    EXPECT_GT(qGray(image.pixel(4, 7)), 128);
    EXPECT_GT(qGray(image.pixel(5, 6)), 128);
  }
  // Nothing is drawn for no modules.
  QImage image(20, 20, QImage::Format_Grayscale8);
  image.fill(Qt::white);
  QPainter painter(&image);
  printing::PaintModules(painter, "", {0, 0, 20, 20, 2, true});
  painter.end();
  EXPECT_EQ(DarkPixels(image), 0);
}

TEST(BarcodeDecodeTest, SubPixelModulesDoNotDriftAlongTheCode) {
  // 200 modules of 2.36 pixels: the last bar ends where its exact position rounds to.
  const std::string modules = std::string(199, '0') + "1";
  const QImage image = Draw(modules, true);
  const int row = image.height() / 2;
  int last_dark = -1;
  for (int x = 0; x < image.width(); ++x) {
    if (qGray(image.pixel(x, row)) < 128) last_dark = x;
  }
  const double exact_end = (kQuietZone + 200 * kModuleWidth) * kPixelsPerUnit;
  EXPECT_EQ(last_dark, std::lround(exact_end) - 1);
  const double exact_start = (kQuietZone + 199 * kModuleWidth) * kPixelsPerUnit;
  EXPECT_LT(qGray(image.pixel(int(std::lround(exact_start)), row)), 128);
  EXPECT_GT(qGray(image.pixel(int(std::lround(exact_start)) - 1, row)), 128);
}

}  // namespace
