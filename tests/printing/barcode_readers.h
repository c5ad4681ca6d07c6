#pragma once

// Readers of drawn barcodes for the tests: ZXing-cpp over a grey image.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QImage>
// The reader's newer text interface (this file reads the raw bytes either way).
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

namespace printing_testing {

// The image's grey bytes, rows packed without padding.
inline std::vector<uint8_t> Bytes(const QImage& image) {
  std::vector<uint8_t> bytes;
  bytes.reserve(size_t(image.width()) * size_t(image.height()));
  for (int y = 0; y < image.height(); ++y) {
    const uchar* row = image.constScanLine(y);
    bytes.insert(bytes.end(), row, row + image.width());
  }
  return bytes;
}

// The text ZXing reads in `image` (grey, 8 bits) in `format`, turned either way.
inline std::optional<std::string> ReadWithZxing(const QImage& image, ZXing::BarcodeFormat format) {
  const std::vector<uint8_t> bytes = Bytes(image);
  ZXing::DecodeHints hints;
  hints.setFormats(format);
  hints.setTryRotate(true);
  hints.setTryHarder(true);
  hints.setReturnCodabarStartEnd(true);
  const ZXing::Result result =
      ZXing::ReadBarcode(ZXing::ImageView(bytes.data(), image.width(), image.height(), ZXing::ImageFormat::Lum), hints);
  if (!result.isValid()) return std::nullopt;
  const ZXing::ByteArray& data = result.bytes();
  return std::string(data.begin(), data.end());
}

}  // namespace printing_testing
