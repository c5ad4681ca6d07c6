#include "platform/kit/app/font_map.h"

#include <memory>

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

#include <gtest/gtest.h>

namespace kit {
namespace {

// The font database needs a GUI application. Each test makes its own when none is running and
// ends it before the process exits, while Qt's globals still stand.
class FontMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QCoreApplication::instance() == nullptr) application_ = std::make_unique<QApplication>(argc_, argv_);
  }

 private:
  int argc_ = 1;
  char name_[14] = "font_map_test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> application_;
};

TEST_F(FontMapTest, WindowsNamesMapToTheirDebianStandIns) {
  struct Case {
    const char* windows_name;
    const char* family;
  };
  const Case cases[] = {
      {"Arial", "Liberation Sans"},
      {"arial narrow", "Liberation Sans Narrow"},
      {"  COURIER NEW ", "Liberation Mono"},
      {"Times New Roman", "Liberation Serif"},
      {"MS Sans Serif", "DejaVu Sans"},
      {"Lucida Sans Unicode", "DejaVu Sans"},
      {"Tahoma", "DejaVu Sans"},
      {"Verdana", "DejaVu Sans"},
      {"Segoe UI", "DejaVu Sans"},
      {"Georgia", "DejaVu Serif"},
      {"Wingdings", "Wingdings"},  // unknown names pass through
      {"DejaVu Sans Mono", "DejaVu Sans Mono"},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(FontFamilyFor(QString::fromLatin1(test.windows_name)), QString::fromLatin1(test.family))
        << test.windows_name;
  }
}

TEST_F(FontMapTest, EveryStandInIsInstalled) {
  const QStringList installed = QFontDatabase::families();
  for (const FontSubstitute& substitute : FontSubstitutes()) {
    QString family = QString::fromLatin1(substitute.family.data(), static_cast<qsizetype>(substitute.family.size()));
    EXPECT_TRUE(installed.contains(family)) << family.toStdString() << " (for "
                                            << std::string(substitute.windows_name) << ") is not installed";
  }
}

TEST_F(FontMapTest, MadeFontResolvesToTheInstalledFaceWithItsStyle) {
  QFont narrow = MakeFont({"Arial Narrow", 18, true, false, true});
  QFontInfo narrow_info(narrow);
  EXPECT_EQ(narrow_info.family(), "Liberation Sans Narrow");
  EXPECT_TRUE(narrow_info.bold());
  EXPECT_FALSE(narrow_info.italic());
  EXPECT_TRUE(narrow.underline());
  EXPECT_DOUBLE_EQ(narrow.pointSizeF(), 18);

  QFont label = MakeFont({"ms sans serif", 8.5, false, true, false});
  QFontInfo label_info(label);
  EXPECT_EQ(label_info.family(), "DejaVu Sans");
  EXPECT_TRUE(label_info.italic());
  EXPECT_DOUBLE_EQ(label.pointSizeF(), 8.5);

  // No size: the application's own.
  EXPECT_DOUBLE_EQ(MakeFont({"Courier New", 0, false, false, false}).pointSizeF(), QFont().pointSizeF());
}

}  // namespace
}  // namespace kit
