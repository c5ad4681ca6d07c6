/*
 * Tests that pictures shipped with the kit are found by name, and that an unknown or empty name
 * gives a null pixmap or icon.
 */
#include "platform/kit/forms/pictures.h"

#include <gtest/gtest.h>

#include "support/qt_application.h"

namespace kit {
namespace {

TEST(PicturesTest, ShippedPictureLoadsByName) {
  // QPixmap needs a running Qt application.
  testing_support::QtApplication application;
  ASSERT_TRUE(HasPicture("Application_icoVelko"));
  const QPixmap icon = Picture("Application_icoVelko");
  EXPECT_FALSE(icon.isNull());
  EXPECT_EQ(icon.width(), 64);
  EXPECT_FALSE(PictureIcon("Application_icoVelko").isNull());
}

TEST(PicturesTest, MissingNameGivesAnEmptyPicture) {
  testing_support::QtApplication application;
  EXPECT_FALSE(HasPicture("NoSuchPicture"));
  EXPECT_TRUE(Picture("NoSuchPicture").isNull());
  EXPECT_TRUE(PictureIcon("").isNull());
}

}  // namespace
}  // namespace kit
