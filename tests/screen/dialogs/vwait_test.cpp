/*
 * Tests the wait window. WAITON shows one window and disables the active form, WAITSAY changes its
 * text, and WAITOFF removes it and restores the form and cursor. WaitWindow exposes the current
 * window, and a total value adds a progress bar.
 */
#include "screen/dialogs/vwait.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

#include "platform/os/debug_output.h"
#include "screen/controls/tprogressbar.h"
#include "screen/forms/tform.h"
#include "support/file_bytes.h"
#include "support/qt_application.h"
#include "support/temp_folder.h"

namespace {

class VWaitTest : public ::testing::Test {
 protected:
  // WAITOFF in TearDown keeps a failed test from leaving the window open and the form disabled for
  // the next test.
  void TearDown() override { WAITOFF(); }
  testing_support::QtApplication app_;
};

bool LabelShows(QWidget* window, const QString& text) {
  for (auto* label : window->findChildren<QLabel*>()) {
    if (label->text() == text) return true;
  }
  return false;
}

TEST_F(VWaitTest, OneWindowAndTheActiveFormDisabledUntilWaitOff) {
  auto form = std::make_shared<TForm>();
  form->New();
  form->Show();
  QWidget* active = form->widget();
  QApplication::setActiveWindow(active);
  while (QApplication::activeWindow() != active) QApplication::processEvents();

  // Without a total value no progress bar is made, so nullptr is returned.
  EXPECT_EQ(WAITON(), nullptr);
  QPointer<QWidget> first = WaitWindow();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->isVisible());
  EXPECT_TRUE(LabelShows(first, QStringLiteral("Espere un momento por favor...")));
  EXPECT_FALSE(active->isEnabled());

  WAITON(QStringLiteral("Copiando"), QStringLiteral("  archivo 1 "));
  QWidget* second = WaitWindow();
  ASSERT_NE(second, nullptr);
  // A second WAITON replaces the first window. A QPointer is used because the old window may be
  // deleted or only hidden.
  EXPECT_TRUE(first.isNull() || !first->isVisible());
  // Detail text is shown trimmed.
  EXPECT_TRUE(LabelShows(second, QStringLiteral("archivo 1")));
  EXPECT_FALSE(active->isEnabled());

  WAITSAY(QStringLiteral("archivo 2"));
  EXPECT_TRUE(LabelShows(second, QStringLiteral("archivo 2")));

  WAITOFF();
  EXPECT_EQ(WaitWindow(), nullptr);
  EXPECT_TRUE(active->isEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  form->Close(true);
}

TEST_F(VWaitTest, TotalValueGivesAProgressBarAndWaitSayAloneIsHarmless) {
  // WAITSAY with no window open must do nothing.
  WAITSAY(QStringLiteral("sin ventana"));
  WAITOFF();
  auto bar = WAITON(QStringLiteral("Procesando"), QString(), 250);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->maximum(), 250);
  EXPECT_EQ(bar->value(), 0);
  EXPECT_EQ(bar->widget()->window(), WaitWindow());
  WAITOFF();
}

TEST_F(VWaitTest, WaitSayOnAWindowClosedUnderItWritesTheTextToTheDebugOutput) {
  testing_support::TempFolder folder;
  const std::string log = folder.File("debug.log");
  os::SetDebugFile(log);
  WAITON(QStringLiteral("Copiando"));
  // Deleting the window under the wait state makes WAITSAY send its text to the debug file
  // instead. The file is reset to empty afterwards.
  delete WaitWindow();
  WAITSAY(QStringLiteral("archivo 3"));
  WAITOFF();
  os::SetDebugFile("");
  EXPECT_NE(testing_support::ReadWholeFile(log).find("no mostr\xF3 mensaje" "archivo 3"), std::string::npos);
}

}  // namespace
