/*
 * Checks where a picture lands in an area for each layout and zoom. It then grabs bevel, image and
 * form widgets and reads given pixels to see their background pictures, colours and frames as
 * painted. The fixture makes a fresh 120 by 90 form for each control test.
 */
#include "platform/kit/app/picture_layout.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include "platform/kit/forms/pictures.h"
#include "platform/kit/forms/x_bevel.h"
#include "platform/kit/forms/x_form.h"
#include "platform/kit/forms/x_image.h"
#include "support/qt_application.h"

namespace kit {
namespace {

TEST(PictureLayoutTest, PictureRectPlacesThePictureByLayout) {
  const QRect area(10, 20, 200, 100);
  const QSize picture(50, 40);
  struct Case {
    const char* name;
    PictureLayout layout;
    int zoom;
    QRect expected;
  } cases[] = {
      {"top left", PictureLayout::kTopLeft, 100, QRect(10, 20, 50, 40)},
      {"top left zoomed", PictureLayout::kTopLeft, 120, QRect(10, 20, 60, 48)},
      {"centre", PictureLayout::kCenter, 100, QRect(85, 50, 50, 40)},
      {"centre zoomed", PictureLayout::kCenter, 200, QRect(60, 30, 100, 80)},
      {"stretch", PictureLayout::kStretch, 100, area},
      {"fit keeps proportions", PictureLayout::kFit, 100, QRect(47, 20, 125, 100)},
      {"first tile", PictureLayout::kTile, 100, QRect(10, 20, 50, 40)},
  };
  // Centre halves the leftover space: (200-50)/2 = 75 gives x 85, and (100-40)/2 = 30 gives y 50.
  // Fit scales by the smaller ratio, min(200/50, 100/40) = 2.5, giving 125 by 100, and the 75 left
  // over horizontally halves to 37, giving x 47. Zoom is a percentage, so 120 turns 50 by 40 into
  // 60 by 48.
  for (const Case& c : cases) {
    EXPECT_EQ(PictureRect(area, picture, c.layout, c.zoom), c.expected) << c.name;
  }
  // With no zoom given the default applies, and an empty picture size gives an empty rectangle
  // even when stretched.
  EXPECT_TRUE(PictureRect(area, QSize(), PictureLayout::kStretch).isEmpty());
}

QPixmap Solid(QSize size, QColor color) {
  QPixmap pixmap(size);
  pixmap.fill(color);
  return pixmap;
}

class PictureControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = std::make_shared<XForm>();
    form_->New();
    form_->SetClientSize(120, 90);
  }
  // Declared before form_, so the application is built before the form and outlives it.
  testing_support::QtApplication app_;
  std::shared_ptr<XForm> form_;
};

TEST_F(PictureControlsTest, BevelPaintsColourPictureAndFrame) {
  auto bevel = CreateControl<XBevel>(*form_);
  bevel->SetBounds(0, 0, 40, 30);
  bevel->SetColor(Qt::white);
  bevel->SetBackgroundPicture(Solid(QSize(10, 10), Qt::red), PictureLayout::kCenter);
  bevel->SetBorder(XBevel::Border::kNone);
  QImage shot = bevel->widget()->grab().toImage();
  EXPECT_EQ(shot.pixelColor(0, 0), QColor(Qt::white));
  // The 10 by 10 red picture centred in 40 by 30 covers x 15 to 24 and y 10 to 19, so (20,15) is
  // red while the corner keeps the white colour.
  EXPECT_EQ(shot.pixelColor(20, 15), QColor(Qt::red));

  bevel->SetBackgroundPicture(Solid(QSize(2, 2), Qt::blue), PictureLayout::kStretch);
  bevel->SetBorder(XBevel::Border::kLowered);
  shot = bevel->widget()->grab().toImage();
  EXPECT_EQ(shot.pixelColor(1, 1), QColor(Qt::blue));
  // The 2 by 2 picture stretched over the whole bevel shows one pixel in from each edge. The
  // outermost pixels belong to the lowered frame: dark at the top left, light at the bottom right.
  EXPECT_EQ(shot.pixelColor(38, 28), QColor(Qt::blue));
  EXPECT_EQ(shot.pixel(0, 0), bevel->widget()->palette().color(QPalette::Dark).rgb());
  EXPECT_EQ(shot.pixel(39, 29), bevel->widget()->palette().color(QPalette::Light).rgb());

  // Controls placed in a bevel are its children.
  auto image = CreateControl<XImage>(*bevel);
  EXPECT_EQ(image->widget()->parentWidget(), bevel->widget());
}

TEST_F(PictureControlsTest, ImageShowsAPictureByNameStretchedOrNot) {
  auto image = CreateControl<XImage>(*form_);
  image->SetBounds(0, 0, 100, 80);
  image->SetPicture(QStringLiteral("Application_icoVelko"));
  ASSERT_FALSE(image->picture().isNull());
  EXPECT_EQ(image->picture_name(), QStringLiteral("Application_icoVelko"));

  image->SetPicture(Solid(QSize(10, 10), Qt::green));
  image->SetLayout(PictureLayout::kStretch);
  QImage shot = image->widget()->grab().toImage();
  EXPECT_EQ(shot.pixelColor(95, 75), QColor(Qt::green));
  image->SetLayout(PictureLayout::kTopLeft);
  shot = image->widget()->grab().toImage();
  // At top left the 10 by 10 picture covers only (0,0) to (9,9), so (95,75), which the stretched
  // picture reached, now shows something else.
  EXPECT_EQ(shot.pixelColor(5, 5), QColor(Qt::green));
  EXPECT_NE(shot.pixelColor(95, 75), QColor(Qt::green));

  image->SetPicture(QStringLiteral("NoSuchPicture"));
  // A name with no picture leaves the picture null.
  EXPECT_TRUE(image->picture().isNull());
}

TEST_F(PictureControlsTest, FormBackgroundPictureIsStretched) {
  form_->SetBackgroundPicture(Solid(QSize(3, 3), Qt::darkCyan));
  QImage shot = form_->widget()->grab().toImage();
  EXPECT_EQ(shot.pixelColor(2, 2), QColor(Qt::darkCyan));
  // The 3 by 3 picture is given no layout, yet it reaches the far corner of the 120 by 90 client
  // area.
  EXPECT_EQ(shot.pixelColor(117, 87), QColor(Qt::darkCyan));
}

}  // namespace
}  // namespace kit
