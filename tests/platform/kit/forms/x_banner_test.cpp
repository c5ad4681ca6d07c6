/*
 * Tests that XBanner paints a top-to-bottom gradient with its text in white and never takes the
 * focus. It also checks that the banner keeps its text both as a QString and, through cText, as
 * code page 1252 bytes.
 */
#include "platform/kit/forms/x_banner.h"

#include <QImage>

#include <gtest/gtest.h>

#include "platform/kit/app/qt_text.h"
#include "platform/kit/forms/x_form.h"
#include "support/qt_application.h"

namespace kit {
namespace {

// Sums the differences of the three channels, from 0 for equal colours up to 765 for black against
// white.
int Distance(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

TEST(XBannerTest, PaintsItsTextOnAVerticalGradient) {
  testing_support::QtApplication app;
  auto form = std::make_shared<XForm>();
  form->New();
  auto banner = CreateControl<XBanner>(*form);
  banner->SetBounds(0, 0, 200, 40);
  banner->Set("cText", TextValue(QStringLiteral("Fecha del Sistema")));
  // Text set through cText is answered as a QString by text(), and Get gives back bytes that
  // FromCp1252 turns into the same text.
  EXPECT_EQ(banner->text(), QStringLiteral("Fecha del Sistema"));
  EXPECT_EQ(FromCp1252(banner->Get("cText").text()), QStringLiteral("Fecha del Sistema"));

  banner->SetGradient(Qt::red, XBanner::kNavy);
  QImage shot = banner->widget()->grab().toImage();
  // The top row must be within 24 of the first colour, and the bottom row, y 39 of 40, within 24
  // of the second.
  EXPECT_LT(Distance(shot.pixelColor(1, 0), Qt::red), 24);
  EXPECT_LT(Distance(shot.pixelColor(1, 39), XBanner::kNavy), 24);
  EXPECT_EQ(shot.pixelColor(1, 0).rgb(), shot.pixelColor(198, 0).rgb()) << "the gradient runs top to bottom";
  bool white_text = false;
  // Searches the middle band, rows 10 to 29, for any pixel within 60 of white, and stops at the
  // first one found.
  for (int x = 0; x < 200 && !white_text; ++x) {
    for (int y = 10; y < 30 && !white_text; ++y) white_text = Distance(shot.pixelColor(x, y), Qt::white) < 60;
  }
  EXPECT_TRUE(white_text) << "the text is drawn in white";
  EXPECT_EQ(banner->widget()->focusPolicy(), Qt::NoFocus);
}

}  // namespace
}  // namespace kit
