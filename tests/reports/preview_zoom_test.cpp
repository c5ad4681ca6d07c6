#include "reports/preview_zoom.h"

#include <gtest/gtest.h>

namespace {

TEST(PreviewZoomTest, ZoomInAndOutMoveAlongTheList) {
  // Positions: 1 "500", 2 "200", 3 "150", 4 "100", 5 "50", 6 "25", 7 "10", 8 to 10 the fits.
  struct Case {
    int position;
    double zoom_factor;
    int zoom_in;
    int zoom_out;
  } cases[] = {
      {4, 100, 3, 5},    // "100": "150" and "50"
      {1, 500, 1, 2},    // "500" stays put going in
      {7, 10, 6, 7},     // "10" stays put going out
      {10, 120, 3, 4},   // a whole-page fit at 120 %: "150" and "100"
      {8, 37.5, 5, 6},   // a width fit at 37.5 %: "50" and "25"
      {9, 600, 1, 1},    // past every percentage: "500" both ways
      {9, 5, 7, 7},      // below every percentage: "10" both ways
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ZoomInPosition(c.position, c.zoom_factor), c.zoom_in) << c.position << " at " << c.zoom_factor;
    EXPECT_EQ(ZoomOutPosition(c.position, c.zoom_factor), c.zoom_out) << c.position << " at " << c.zoom_factor;
  }
  EXPECT_EQ(ZoomItems().size(), kZoomItems);
  EXPECT_EQ(ZoomItems()[kZoomHundred - 1], QStringLiteral("100"));
}

}  // namespace
