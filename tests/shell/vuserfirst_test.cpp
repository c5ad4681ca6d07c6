/*
 * Drives the first-user dialog (VUserFirst) through its modal loop. Each test queues its
 * keystrokes and clicks on a zero-delay timer that runs once the dialog is up. Meanwhile driver_
 * answers every message box and keeps the joined texts of its labels in messages_. The outcome is
 * then read back through VUser and the files in folder_. Password hashing runs at the fewest
 * iterations for the length of each test.
 */
#include "shell/vuserfirst.h"

#include <memory>
#include <string>
#include <vector>

#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "helpers/vappdata.h"
#include "platform/xbase/expression.h"
#include "platform/xbase/registry.h"
#include "screen/controls/tedit.h"
#include "screen/controls/tglassbtn.h"
#include "shell/user_password.h"
#include "shell/vuser.h"
#include "support/cut_texts.h"
#include "support/modal_boxes.h"
#include "support/qt_application.h"
#include "user_files.h"

namespace {

using xbase::Value;

class VUserFirstTest : public ::testing::Test {
 protected:
  void SetUp() override { shell::SetPasswordIterations(shell::kMinPasswordIterations); }
  void TearDown() override { shell::ResetPasswordIterations(); }

  // Once the dialog is up, fills it and presses a button for each entry {name, password,
  // confirmation, button}; each message box met on the way is answered.
  static void Fill(const std::vector<QStringList>& entries) {
    // A zero-delay timer fires only once the event loop runs, which is inside the dialog's
    // ShowModal; entries is captured by copy because Fill has already returned by then.
    QTimer::singleShot(0, [entries] {
      QWidget* window = QApplication::activeModalWidget();
      const QList<QLineEdit*> edits = window->findChildren<QLineEdit*>();
      // Fields go by position: entry[0..2] are typed into the three line edits in the order
      // findChildren yields them, and entry[3] names the button to press.
      ASSERT_EQ(edits.size(), 3);
      for (const QStringList& entry : entries) {
        for (int index = 0; index < 3; ++index) {
          // Cleared first because keyClicks adds to what a field holds, and an entry answered by a
          // message leaves its text in the still open dialog.
          edits[index]->clear();
          QTest::keyClicks(edits[index], entry[index]);
        }
        testing_support::Click(window, entry[3]);
      }
    });
  }

  testing_support::QtApplication application_;
  user_files::UsersFolder folder_;
  std::vector<std::string> messages_;
  // Declared after messages_, so that member exists before the driver's callback can run; the
  // second callback picks out windows that have line edits, as the dialog itself has.
  testing_support::BoxDriver driver_{[this](QWidget* box) {
                                       QStringList texts;
                                       for (auto* label : box->findChildren<QLabel*>()) texts << label->text();
                                       messages_.push_back(texts.join(QLatin1Char('|')).toStdString());
                                       testing_support::Click(box, QStringLiteral("&Aceptar"));
                                     },
                                     [](QWidget* box) { return !box->findChildren<QLineEdit*>().isEmpty(); }};
};

TEST_F(VUserFirstTest, AMismatchIsSaidAndTheSupervisorIsSavedWithEveryRight) {
  auto form = std::make_shared<VUserFirst>();
  form->New();
  EXPECT_EQ(form->user_name().text(), "SUPERVISOR");
  EXPECT_EQ(qobject_cast<QLineEdit*>(form->password().widget())->maxLength(), 12);
  EXPECT_EQ(qobject_cast<QLineEdit*>(form->confirmation().widget())->echoMode(), QLineEdit::Password);
  QTimer::singleShot(0, [&] {
    EXPECT_FALSE(form->save_button().enabled());
    QTest::keyClicks(form->password().widget(), "Nueva1");
    QTest::keyClicks(form->confirmation().widget(), "Nueva2");
    EXPECT_TRUE(form->save_button().enabled());
    // The first click, with Nueva1 against Nueva2, brings the mismatch box; only the confirmation
    // is then retyped, so the second click saves.
    form->save_button().Click();
    qobject_cast<QLineEdit*>(form->confirmation().widget())->clear();
    QTest::keyClicks(form->confirmation().widget(), "Nueva1");
    form->save_button().Click();
  });
  EXPECT_EQ(form->ShowModal(), 1);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("Las Claves no coinciden."), std::string::npos) << messages_[0];

  auto user = std::make_shared<VUser>();
  user->Open("SUPERVISOR");
  ASSERT_TRUE(user->is_open());
  EXPECT_EQ(user->level(), 5);
  for (int right : {1, 150, 300}) EXPECT_TRUE(user->ItemEnabled(Value::Integer(right)));
  EXPECT_TRUE(user->PassWOk("Nueva1"));
}

TEST_F(VUserFirstTest, ByNameItShowsOnlyWithoutUsersAndSalirSavesNothing) {
  // Registers VUSERFIRST as an expression function, so the text VUSERFIRST(NIL) below can be
  // evaluated.
  RegisterFirstUserFunction();
  const xbase::CompileOptions full{&xbase::FullRegistry(), nullptr};
  Fill({{"SUPERVISOR", "Uno", "Uno", "&Salir"}});
  // Leaving with &Salir answers .F. and, as the next check shows, writes no file.
  EXPECT_FALSE(xbase::EvaluateText("VUSERFIRST(NIL)", full).logical());
  EXPECT_TRUE(std::filesystem::is_empty(folder_.path()));

  // Both entries run in one showing: the name a/b brings a message and keeps the dialog open, then
  // Jefe is typed over it and saved.
  Fill({{"a/b", "Uno", "Uno", "&Guardar"}, {"Jefe", "Uno", "Uno", "&Guardar"}});
  EXPECT_TRUE(VUSERFIRST());
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("no es V"), std::string::npos) << messages_[0];
  EXPECT_TRUE(std::filesystem::exists(folder_.File("Jefe")));
  EXPECT_TRUE(VUSERFIRST()) << "with a user there already nothing is shown";
}

}  // namespace

namespace {

// The password is typed before the grab so the picture shows a filled field; Close(true) ends the
// modal loop so that ShowModal returns.
TEST_F(VUserFirstTest, ScreenshotShowsTheThreeFields) {
  auto form = std::make_shared<VUserFirst>();
  form->New();
  QImage shot;
  QTimer::singleShot(0, [&] {
    QTest::keyClicks(form->password().widget(), "abc");
    shot = form->widget()->grab().toImage();
    EXPECT_EQ(testing_support::CutTexts(form->widget()), std::vector<std::string>());
    form->Close(true);
  });
  form->ShowModal();
  const std::filesystem::path folder = std::filesystem::path(FONDO_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(shot.save(QString::fromStdString((folder / "vuserfirst.png").string())));
  EXPECT_FALSE(shot.isNull());
}

}  // namespace
