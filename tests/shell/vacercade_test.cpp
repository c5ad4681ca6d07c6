/*
 * Checks the about-splash vAcercade and its two text helpers. VersionLine builds the version label
 * from a version string plus separate release and build numbers, and RightsLine builds the rights
 * label from a year. Each fixture test runs with a Qt application and freshly reset application
 * data, and builds a splash through New() before showing or inspecting it. The tests then close
 * the splash by Esc, by its timer or by a link click, and check that a later ShowModal finds it
 * closed and returns at once. The link test swaps in an opener callback so no real address is
 * opened.
 */
#include "shell/vacercade.h"

#include <string>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

#include <gtest/gtest.h>

#include "helpers/vappdata.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/app/x_timer.h"
#include "platform/kit/controls/x_edit.h"
#include "platform/kit/controls/x_hyperlink.h"
#include "platform/xbase/error.h"
#include "screen/controls/tprogressbar.h"
#include "shell/version_info.h"
#include "support/qt_application.h"

namespace {

// Only the first two dot-separated parts of the string are read as numbers, so leading zeros and
// spaces drop ("2.05" gives 2.5, " 3 .010" gives 3.10) and a missing second part shows as 0 ("4"
// gives 4.0). Release and build come from the arguments, as the "4" case with 1 and 2 shows.
TEST(VersionLineTest, ReadsTheFirstTwoPartsThenReleaseAndBuild) {
  struct Case {
    const char* version;
    int release, build;
    const char* expected;
  } cases[] = {
      {"1.0.0.1", 0, 1, "Versión: 1.0 Release:0 Build: 1"},
      {"2.05.3.17", 3, 17, "Versión: 2.5 Release:3 Build: 17"},
      {" 3 .010", 0, 0, "Versión: 3.10 Release:0 Build: 0"},
      {"4", 1, 2, "Versión: 4.0 Release:1 Build: 2"},
  };
  // Streaming the version string names the failing case in the test output.
  for (const Case& c : cases) EXPECT_EQ(VersionLine(c.version, c.release, c.build), QString::fromUtf8(c.expected)) << c.version;
  // The build's own version, from the project's four numbers.
  EXPECT_EQ(VersionLine(shell::version_info::kVersion, shell::version_info::kRelease, shell::version_info::kBuild),
            QStringLiteral("Versión: 1.0 Release:0 Build: 1"));
}

// A year equal to the first year gives a single year; any later year gives a "first-last" range,
// e.g. first+4 prints both years joined by a dash.
TEST(VersionLineTest, RightsLineRunsToTheCurrentYear) {
  const int first = shell::version_info::kFirstYear;
  EXPECT_EQ(RightsLine(first), QStringLiteral("© %1 Fondo Fijo").arg(first));
  EXPECT_EQ(RightsLine(first + 4), QStringLiteral("© %1-%2 Fondo Fijo").arg(first).arg(first + 4));
}

// A logged-in user whose UsrSupervisor answers `answer`, or raises when `fails`.
class SampleUser : public xbase::Object {
 public:
  // The object is bound to the shared class info, so calls by name go through the method table
  // built in Class().
  SampleUser(bool answer, bool fails) : Object(Class()), answer_(answer), fails_(fails) {}
  static std::shared_ptr<const xbase::ClassInfo> Class() {
    // The function-local static builds the class info once, and every SampleUser shares it.
    static const auto info = xbase::ClassBuilder<SampleUser>("SAMPLEUSER", nullptr)
                                 .Method("UsrSupervisor",
                                         [](xbase::Object& self, std::span<const xbase::Value>) {
                                           // The method is registered on SampleUser's class, so
                                           // the receiver is taken as a SampleUser.
                                           auto& user = static_cast<SampleUser&>(self);
                                           // A throwing check stands for a user whose answer
                                           // cannot be read; the link test expects no address to
                                           // be opened then.
                                           if (user.fails_) throw std::runtime_error("archivo de usuario dañado");
                                           return xbase::Value::Logical(user.answer_);
                                         })
                                 .Build();
    return info;
  }

 private:
  bool answer_, fails_;
};

class VAcercadeTest : public ::testing::Test {
 protected:
  // Resetting on both sides keeps a test's logged-in user or flags from reaching the next test.
  void SetUp() override { ResetAppData(); }
  void TearDown() override { ResetAppData(); }
  // New() creates the widgets and starts the timer; tests that need the window on screen call
  // ShowSplash themselves.
  std::shared_ptr<vAcercade> NewSplash() {
    auto splash = std::make_shared<vAcercade>();
    splash->New();
    return splash;
  }
  // sendEvent delivers the key synchronously, so its effect can be checked on the very next line,
  // and a stack event is enough.
  static void Press(QWidget* window, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(window, &press);
  }
  testing_support::QtApplication app_;
};

// The timer is already running right after New, before any show, so the three-second countdown
// runs from creation.
TEST_F(VAcercadeTest, IsATranslucentSplashThatNeverEndsTheApplication) {
  auto splash = NewSplash();
  QWidget* window = splash->widget();
  EXPECT_EQ(splash->caption(), QStringLiteral("Acerca de ..."));
  EXPECT_EQ(window->windowType(), Qt::SplashScreen);
  EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  // Without quit-on-close, closing the splash while it is the only window does not end the
  // application's event loop.
  EXPECT_FALSE(window->testAttribute(Qt::WA_QuitOnClose));
  // Opacity is kept as a fraction: 164 out of 255 is about 0.643, so a tolerance is used instead
  // of exact equality.
  EXPECT_NEAR(splash->opacity(), 164 / 255.0, 1e-9);
  EXPECT_EQ(window->size(), QSize(478, 219));
  EXPECT_FALSE(splash->background_picture().isNull());
  EXPECT_EQ(splash->background_layout(), kit::PictureLayout::kStretch);
  // The bar starts hidden; a caller shows it, as the message test does.
  EXPECT_TRUE(splash->oProgressBar->widget()->isHidden());
  // The label carries VersionLine of the build's own numbers, the same text the first test
  // expects.
  EXPECT_EQ(splash->oLabel4->text(), QStringLiteral("Versión: 1.0 Release:0 Build: 1"));
  EXPECT_TRUE(splash->oTimer1->active());
  EXPECT_EQ(splash->oTimer1->interval(), 3000);
}

TEST_F(VAcercadeTest, EscClosesAtOnceStopsTheTimerAndTheHoldReturns) {
  auto splash = NewSplash();
  splash->ShowSplash();
  // A slow run must not reach the three seconds before the keys: the timer runs on, longer.
  splash->oTimer1->SetInterval(600000);
  splash->oTimer1->Start();
  ASSERT_TRUE(splash->widget()->isVisible());
  // A key other than Esc leaves the splash open.
  Press(splash->widget(), Qt::Key_A);
  EXPECT_TRUE(splash->widget()->isVisible());
  Press(splash->widget(), Qt::Key_Escape);
  EXPECT_FALSE(splash->widget()->isVisible());
  EXPECT_TRUE(splash->closed());
  // Closing by Esc also stops the timer, so it cannot fire later on a splash that is already
  // closed.
  EXPECT_FALSE(splash->oTimer1->active());
  // The start-up's hold finds it closed and goes on without showing it again.
  splash->ShowModal();
  EXPECT_FALSE(splash->widget()->isVisible());
}

// ShowModal runs an event loop until the 3000 ms timer closes the window, so this test takes about
// three seconds of real time.
TEST_F(VAcercadeTest, TheTimerClosesItThreeSecondsAfterCreation) {
  auto splash = NewSplash();
  splash->ShowSplash();
  splash->ShowModal();  // returns when the timer has closed it
  EXPECT_TRUE(splash->closed());
  EXPECT_FALSE(splash->widget()->isVisible());
}

TEST_F(VAcercadeTest, MessageWritesWidenTheLineBeforeAndAfterClosing) {
  auto splash = NewSplash();
  splash->ShowSplash();
  QWidget* line = splash->oMessage->widget();
  // With no message, the line keeps its narrow 30-pixel width.
  EXPECT_EQ(line->width(), 30);
  EXPECT_TRUE(splash->message().isEmpty());

  splash->SetMessage(QStringLiteral("Abriendo Conceptos..."));
  EXPECT_GT(line->width(), 100);
  // The widened line still ends inside the window's right edge.
  EXPECT_LE(line->x() + line->width(), splash->widget()->width());
  // Through the language, as the table opening writes it.
  splash->Get("oMessage").object().Set("cText", kit::TextValue(QStringLiteral("Abriendo Fondo Fijo...")));
  EXPECT_EQ(splash->message(), QStringLiteral("Abriendo Fondo Fijo..."));
  // dynamic_cast checks that the name "oProgressBar" resolves to the splash's TProgressBar, not
  // only to some object.
  auto* bar = dynamic_cast<TProgressBar*>(&splash->Get("oProgressBar").object());
  ASSERT_NE(bar, nullptr);
  bar->widget()->show();
  bar->SetRange(5);
  bar->SetValue(2);

  // After Close, message and bar writes are still accepted, because the start-up keeps writing
  // progress after the splash has gone.
  splash->Close();
  splash->SetMessage(QStringLiteral("Listo"));
  bar->SetValue(5);
  EXPECT_EQ(splash->message(), QStringLiteral("Listo"));
  splash->SetMessage(QString());
  // An empty message brings the line back to its 30-pixel width.
  EXPECT_EQ(line->width(), 30);
}

TEST_F(VAcercadeTest, WebLinkClosesTheSplashAndOpensOnlyForASupervisor) {
  struct Case {
    const char* name;
    bool has_user, answer, fails;
    bool opens;
  } cases[] = {
      {"no one logged in", false, false, false, false},
      {"a supervisor", true, true, false, true},
      {"another user", true, false, false, false},
      {"a failing user", true, true, true, false},
  };
  for (const Case& c : cases) {
    ResetAppData();
    // The logged-in user is published in application data under "TAppUser"; cases without one
    // leave it unset after the reset.
    if (c.has_user) AppData().Set("TAppUser", xbase::Value::FromObject(std::make_shared<SampleUser>(c.answer, c.fails)));
    auto splash = NewSplash();
    std::vector<std::string> opened;
    // The opener records each address and reports success, so no browser is started.
    splash->SetOpener([&](const std::string& address) {
      opened.push_back(address);
      return true;
    });
    splash->oHyperLink3->SetAddress(QStringLiteral("https://fondofijo.example"));
    splash->ShowSplash();
    // The click closes the splash in every case; the address is opened only when UsrSupervisor
    // answers true without throwing.
    splash->oHyperLink3->Click();
    EXPECT_TRUE(splash->closed()) << c.name;
    EXPECT_EQ(opened, c.opens ? std::vector<std::string>{"https://fondofijo.example"} : std::vector<std::string>{})
        << c.name;
  }
}

}  // namespace
