/*
 * Turns a number into spreadsheet text shaped by a picture. ShapeOf reads the length and decimals
 * from the picture, and both XLSSTR overloads and PictureDecimals use them. XLSSTR then swaps the
 * decimal point for a comma in place through XA_SETCHARATPOS. RegisterSpreadsheetTextFunctions
 * makes XLSSTR and XA_SETCHARATPOS callable from xbase code.
 */
#include "reports/xlsstr.h"

#include <QLocale>

#include "platform/xbase/numbers.h"
#include "platform/xbase/registry.h"

namespace {

struct PictureShape {
  int length = 0;
  int decimals = 0;
  bool point = false;
};

// Example: "99,999.99" gives length 8 (seven "9" and the "."), decimals 2 and point true; the ","
// counts for nothing. Every "9" after any "." adds a decimal.
PictureShape ShapeOf(const std::string& picture) {
  PictureShape shape;
  for (const char c : picture) {
    if (c == '9') {
      ++shape.length;
      if (shape.point) ++shape.decimals;
    } else if (c == '.') {
      ++shape.length;
      shape.point = true;
    }
  }
  return shape;
}

}  // namespace

int PictureDecimals(const std::string& cPicture) { return ShapeOf(cPicture).decimals; }

std::string XLSSTR(double nValue, const std::string& cPicture, char decimal_separator) {
  const PictureShape shape = ShapeOf(cPicture);
  std::string text = xbase::FormatNumber(nValue, shape.length, shape.decimals);
  if (decimal_separator == ',' && shape.point) {
    // The point sits decimals characters from the end, so this 1-based position lands on it: "
    // 12.50" (size 7, 2 decimals) gives position 5, the ".".
    XA_SETCHARATPOS(text, int(text.size()) - shape.decimals, ",");
  }
  // A text made only of blanks comes back empty.
  const size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

std::string XLSSTR(double nValue, const std::string& cPicture) {
  // Compares the default QLocale's decimal point with ","; any other separator gives '.'.
  static const char separator = QLocale().decimalPoint() == QStringLiteral(",") ? ',' : '.';
  return XLSSTR(nValue, cPicture, separator);
}

void XA_SETCHARATPOS(std::string& cText, int nPos, const std::string& cChar) {
  if (nPos < 1 || size_t(nPos) > cText.size() || cChar.empty()) return;
  cText[size_t(nPos - 1)] = cChar[0];
}

void RegisterSpreadsheetTextFunctions() {
  using xbase::Safety;
  xbase::RegisterFunction("XLSSTR", 2, Safety::kSafe, [](xbase::Call& call) {
    call.result() = xbase::Value::Text(XLSSTR(call.Number(0), call.Text(1)));
  });
  xbase::RegisterFunction(
      "XA_SETCHARATPOS", 3, Safety::kSafe,
      [](xbase::Call& call) {
        // A first argument that is not text is left as it is. The call always answers nil; the
        // change reaches the caller through the reference.
        if (call.ref(0).is_text()) {
          std::string text = call.ref(0).text();
          // A missing position becomes 0 and a missing character becomes "", and either one makes
          // the helper change nothing.
          XA_SETCHARATPOS(text, int(call.NumberOr(1, 0)), std::string(call.TextOr(2, "")));
          call.ref(0) = xbase::Value::Text(std::move(text));
        }
        call.result() = xbase::Value();
      },
      1);
}
