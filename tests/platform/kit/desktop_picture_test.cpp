/*
 * Tests the mapping from setting names to DesktopMode, and tests SetDesktopPicture on a QMdiArea.
 * The background texture of the area is built at the area's size, and a stretched picture is
 * rebuilt when the area is resized. An empty picture removes the mode altogether.
 */
#include "platform/kit/desktop_picture.h"

#include <QMdiArea>

#include <gtest/gtest.h>

#include "support/qt_application.h"

namespace kit {
namespace {

TEST(DesktopPictureTest, SettingNamesGiveTheKitsModesAndNothingElseDoes) {
  struct Case {
    const char* name;
    std::optional<DesktopMode> mode;
  };
  // Only the four exact names map to a mode. The match is case-sensitive, so centrado fails, and
  // Centrar or an empty name give no mode.
  const Case cases[] = {
      {"Normal", DesktopMode::kPlain},      {"Centrado", DesktopMode::kCentred}, {"Mosaico", DesktopMode::kTiled},
      {"Expandir", DesktopMode::kStretched}, {"Centrar", std::nullopt},          {"centrado", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(DesktopModeNamed(c.name), c.mode) << c.name;
}

TEST(DesktopPictureTest, AStretchedPictureFillsTheAreaAndFollowsItsSize) {
  testing_support::QtApplication app;
  QMdiArea area;
  area.resize(200, 100);
  area.show();
  QPixmap picture(10, 10);
  picture.fill(Qt::red);
  // The 10 by 10 red picture is scaled over the whole 200 by 100 area.
  SetDesktopPicture(area, picture, DesktopMode::kStretched);
  EXPECT_EQ(DesktopPictureMode(area), DesktopMode::kStretched);
  EXPECT_EQ(area.background().texture().size(), QSize(200, 100));
  EXPECT_EQ(area.background().texture().toImage().pixelColor(150, 80), QColor(Qt::red));
  // Resizing the area rebuilds the texture at the new size.
  area.resize(300, 120);
  EXPECT_EQ(area.background().texture().size(), QSize(300, 120));

  SetDesktopPicture(area, picture, DesktopMode::kCentred);
  const QImage centred = area.background().texture().toImage();
  // In the 300 by 120 area, the 10-pixel picture is centred on (150, 60) and covers 145 to 154
  // across and 55 to 64 down. The corner at (5, 5) lies outside it.
  EXPECT_EQ(centred.pixelColor(150, 60), QColor(Qt::red));
  EXPECT_NE(centred.pixelColor(5, 5), QColor(Qt::red));

  // An empty picture removes the desktop picture, so no mode is reported.
  SetDesktopPicture(area, QPixmap(), DesktopMode::kPlain);
  EXPECT_EQ(DesktopPictureMode(area), std::nullopt);
}

}  // namespace
}  // namespace kit
