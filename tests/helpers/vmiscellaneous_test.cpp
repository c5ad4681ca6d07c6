#include "helpers/vmiscellaneous.h"

#include <fstream>
#include <memory>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include "helpers/vfilefunctions.h"
#include "platform/os/codepage.h"
#include "platform/xbase/expression.h"
#include "support/temp_folder.h"

namespace {

using xbase::Value;

TEST(vMiscellaneousTest, EmptyValueOfEachType) {
  EXPECT_EQ(VVALEMPTY(Value::Text("abc")).text(), "");
  EXPECT_EQ(VVALEMPTY(Value::Integer(5)).number(), 0);
  EXPECT_TRUE(VVALEMPTY(Value::FromDate({2460000})).date().empty());
  EXPECT_FALSE(VVALEMPTY(Value::Logical(true)).logical());
  EXPECT_TRUE(VVALEMPTY(Value::NewArray()).is_array());
  EXPECT_EQ(VPATHOK("C:\\Datos"), "C:\\Datos\\");
  EXPECT_EQ(VPATHOK("C:\\Datos\\"), "C:\\Datos\\");
}

TEST(vMiscellaneousTest, LogicCheckGivesTheImageIndexOfACheckColumn) {
  EXPECT_EQ(VLOGICCHECK(Value::Logical(true)), 1);
  EXPECT_EQ(VLOGICCHECK(Value::Logical(false)), 2);
  EXPECT_EQ(VLOGICCHECK(Value::Integer(1), 3), 3);
  EXPECT_EQ(VLOGICCHECK(Value::Integer(2), 3), 4);
  EXPECT_EQ(VLOGICCHECK(Value::Text("S")), 1);
  EXPECT_EQ(VLOGICCHECK(Value::Text("N")), 2);
}

TEST(vMiscellaneousTest, ColourNamesAreWindowsColourValues) {
  struct Case {
    const char* name;
    int64_t value;
    int64_t position;
  };
  // red + 256 * green + 65536 * blue
  const Case cases[] = {{"negro", 0, 1},        {"azul", 128 * 65536, 2},           {"VERDE", 128 * 256, 3},
                        {"Cyan", 128 * 256 + 128 * 65536, 4}, {"ROJO", 128, 5},     {"magenta", 128 + 128 * 65536, 6},
                        {"CAFE", 128 + 128 * 256, 7},          {"GRIS", 192 * 65793, 8}, {"grisclaro", 192 * 65793, 9},
                        {"ROSA", 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(VCOLOR(c.name).number(), c.value);
    EXPECT_EQ(VCOLOR(c.name, 2).number(), c.position);
  }
  EXPECT_EQ(VCOLOR("", 1).array().size(), 9u);
  EXPECT_EQ(VCOLOR("", 1).array()[8].text(), "GRISCLARO");
}

TEST(vMiscellaneousTest, FindFileMatchesAMaskWithoutRegardToCase) {
  testing_support::TempFolder folder;
  std::ofstream(folder.File("Reporte1.TXT")) << "x";
  const std::string path = folder.path().string() + "/";
  const Value found = VFINDFILE(path, "rep*.txt");
  EXPECT_TRUE(found.array()[0].logical());
  EXPECT_EQ(found.array()[1].text(), "Reporte1.TXT");
  EXPECT_EQ(found.array()[2].text(), path + "Reporte1.TXT");
  const Value missing = VFINDFILE(path, "*.pdf");
  EXPECT_FALSE(missing.array()[0].logical());
  EXPECT_EQ(missing.array()[2].text(), "");
}

TEST(vMiscellaneousTest, IsLinkedChecksEveryFunctionNamed) {
  RegisterFileFunctions();
  EXPECT_TRUE(ISLINKED("VCOLOR"));
  EXPECT_TRUE(ISLINKED("Upper(VCOLOR('a', 1)[1]) + Str(1)"));
  EXPECT_FALSE(ISLINKED("Upper(NOSUCHFUNCTION(1))"));
  EXPECT_FALSE(ISLINKED("NOSUCHFUNCTION"));
  // A script or filter asks about what it may call itself: the safe registry.
  const struct {
    const char* question;
    bool from_script, from_program;
  } cases[] = {{"ISLINKED(\"MYRUN\")", false, true}, {"ISLINKED(\"VERASE(x)\")", false, true},
               {"ISLINKED(\"VCOLOR\")", true, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(xbase::EvaluateText(c.question, {&xbase::SafeRegistry(), nullptr}).logical(), c.from_script) << c.question;
    EXPECT_EQ(xbase::EvaluateText(c.question, {&xbase::FullRegistry(), nullptr}).logical(), c.from_program) << c.question;
  }
}

class vMiscellaneousKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QCoreApplication::instance() == nullptr) application_ = std::make_unique<QApplication>(argc_, argv_);
  }

 private:
  int argc_ = 1;
  char name_[14] = "keyboard_test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> application_;
};

TEST_F(vMiscellaneousKeyboardTest, TypesIntoTheFocusedEditOnly) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* edit = new QLineEdit(&window);
  auto* button = new QPushButton("x", &window);
  layout->addWidget(edit);
  layout->addWidget(button);
  window.show();
  QApplication::setActiveWindow(&window);
  edit->setFocus();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), edit);

  Value keys = Value::NewArray();
  keys.array() = {Value::Text("a\xF1"), Value::Integer('Z')};  // "añ" in code page 1252, then Z
  EXPECT_TRUE(helpers::TypeIntoFocusedEdit(keys));
  QApplication::processEvents();
  EXPECT_EQ(edit->text().toStdString(), os::Cp1252ToUtf8("a\xF1Z"));

  button->setFocus();
  QApplication::processEvents();
  EXPECT_FALSE(helpers::TypeIntoFocusedEdit(Value::Text("q")));
  QApplication::processEvents();
  EXPECT_EQ(edit->text().toStdString(), os::Cp1252ToUtf8("a\xF1Z"));
}

}  // namespace
