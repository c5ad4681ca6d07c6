#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "reports/print_test_support.h"

namespace funds_testing {

// The shipped voucher's frame ("Caja 60 Arriba 250 Ancho 1960 Alto 1100": tenths of a millimetre)
// in points from the page's top left, and what lies inside it: every word from the title down.
struct VoucherFrame {
  double left = 60 * 72 / 254.0, top = 250 * 72 / 254.0;
  double right = (60 + 1960) * 72 / 254.0, bottom = (250 + 1100) * 72 / 254.0;
};

// What is wrong with the first page of a voucher as pdftotext -bbox reads it: two words whose
// boxes overlap (a label run into its value, a date into the time), and a word inside the
// frame's height that leaves it sideways or a word below it. Each fault is one line naming the
// words. Empty for a clean page.
inline std::vector<std::string> VoucherLayoutFaults(const std::filesystem::path& pdf) {
  std::vector<std::string> faults;
  const auto pages = testing_support::PdfWords(pdf);
  if (pages.empty()) return {"no hay páginas"};
  const std::vector<testing_support::PdfWord>& words = pages.front();
  const VoucherFrame frame;
  auto named = [](const testing_support::PdfWord& word) {
    const auto at = [](double points) { return std::to_string(int(points)); };
    return "'" + word.text.toStdString() + "' (" + at(word.x_min) + "," + at(word.y_min) + "-" + at(word.x_max) + "," +
           at(word.y_max) + ")";
  };
  // Half a point of tolerance: glyph boxes of neighbours touch.
  constexpr double kSlack = 0.5;
  for (size_t a = 0; a < words.size(); ++a) {
    for (size_t b = a + 1; b < words.size(); ++b) {
      const auto& one = words[a];
      const auto& two = words[b];
      const bool across = one.x_min < two.x_max - kSlack && two.x_min < one.x_max - kSlack;
      const bool down = one.y_min < two.y_max - kSlack && two.y_min < one.y_max - kSlack;
      if (across && down) faults.push_back("se enciman " + named(one) + " y " + named(two));
    }
    const auto& word = words[a];
    if (word.y_min < frame.top) continue;  // the company's lines head the page above the frame
    if (word.x_min < frame.left || word.x_max > frame.right || word.y_max > frame.bottom) {
      faults.push_back("fuera del marco " + named(word));
    }
  }
  return faults;
}

}  // namespace funds_testing
