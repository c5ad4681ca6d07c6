/*
 * Drives the log-in dialog (VUserLogIn) against real user files in folder_. AddUser saves accounts
 * through VUser, and NewLogIn builds the form with a pause callback that records each requested
 * wait in pauses_. ShowWith queues a test's steps to run inside the modal loop. AnswerMessages is
 * called before showing, so that every box raised during the loop is answered with &Aceptar and
 * its texts are kept in messages_. Afterwards Free and Said check whether a user's file is left
 * unheld and what was said.
 */
#include "shell/vuserlogin.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "helpers/vappdata.h"
#include "platform/kit/forms/x_form.h"
#include "platform/os/debug_output.h"
#include "platform/os/env.h"
#include "screen/controls/tcombobox.h"
#include "screen/controls/tedit.h"
#include "screen/controls/tglassbtn.h"
#include "shell/user_password.h"
#include "shell/vuser.h"
#include "support/cut_texts.h"
#include "support/killing_env.h"
#include "support/modal_boxes.h"
#include "support/qt_application.h"
#include "user_files.h"

namespace {

using testing_support::BoxDriver;
using user_files::FileBytes;
using user_files::HeldInChild;
using user_files::ReadBytes;
using user_files::WriteBytes;
using xbase::Value;

// Texts looked for, through Said, as substrings of the joined labels of a box.
const char kRefused[] = "La Clave de Acceso no Coincide con el Usuario.";
const char kHeld[] = "Usuario ya Ingresado en otra Terminal.";

class VUserLogInTest : public ::testing::Test {
 protected:
  void SetUp() override { shell::SetPasswordIterations(shell::kMinPasswordIterations); }
  void TearDown() override {
    shell::ResetPasswordIterations();
    os::SetDebugFile("");
  }

  // Saves a user through VUser with its password and level, 1 unless given; a failed Save is a
  // fatal failure that returns from AddUser only, not from the calling test.
  void AddUser(const std::string& name, const std::string& password, int level = 1) {
    auto user = std::make_shared<VUser>();
    user->New();
    user->Reset(name);
    user->Set("cPassWord", Value::Text(password));
    user->Set("nLevel", Value::Integer(level));
    ASSERT_TRUE(user->Save());
  }

  // Answers every message box with "&Aceptar", keeping its text.
  std::unique_ptr<BoxDriver> AnswerMessages() {
    // The second callback marks windows that carry a combo box or a line edit, as the log-in form
    // does, apart from plain message boxes.
    return std::make_unique<BoxDriver>(
        [this](QWidget* box) {
          QStringList texts;
          for (auto* label : box->findChildren<QLabel*>()) texts << label->text();
          messages_.push_back(texts.join(QLatin1Char('|')).toStdString());
          testing_support::Click(box, QStringLiteral("&Aceptar"));
        },
        [](QWidget* box) { return box->findChildren<QComboBox*>().size() > 0 || box->findChildren<QLineEdit*>().size() > 0; });
  }

  std::shared_ptr<VUserLogIn> NewLogIn() {
    // The callback receives each pause the form asks for, in milliseconds, and here only records
    // it.
    auto form = std::make_shared<VUserLogIn>([this](int ms) { pauses_.push_back(ms); });
    form->New();
    return form;
  }

  // Runs `steps` once the window is up, then answers its modal result.
  static int ShowWith(VUserLogIn& form, std::function<void()> steps) {
    QTimer::singleShot(0, [steps] { steps(); });
    return form.ShowModal();
  }

  static void Type(VUserLogIn& form, const QString& text) {
    // Emptied first because keyClicks types at the cursor, after any text already there.
    form.password().SetText(QString());
    QTest::keyClicks(form.password().widget(), text);
  }
  static void Choose(VUserLogIn& form, int index) {
    auto* combo = qobject_cast<QComboBox*>(form.names().widget());
    // setCurrentIndex alone does not emit activated, which Qt keeps for user choices, so the
    // signal is sent by hand to make the form react as it would to a click.
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }
  // True when the user's file can be opened for exclusive reading, which shows that nothing is
  // left holding it.
  bool Free(const std::string& name) {
    std::unique_ptr<os::File> file;
    return os::Env::Default()
        ->OpenFile(folder_.File(name).string(), {os::Access::kRead, os::Share::kExclusive, os::Create::kOpenExisting},
                   file)
        .ok();
  }
  bool Said(size_t index, const char* text) const {
    // Checks the index first, so a box that never came gives false instead of reading past
    // messages_.
    return index < messages_.size() && messages_[index].find(text) != std::string::npos;
  }

  testing_support::QtApplication application_;
  user_files::UsersFolder folder_;
  std::vector<std::string> messages_;
  std::vector<int> pauses_;
};

TEST_F(VUserLogInTest, WrongPasswordsWaitLongerEachTimeThenTheRightOneEnters) {
  AddUser("ANA", "Clave");
  AddUser("BETO", "Otra");
  auto driver = AnswerMessages();
  auto form = NewLogIn();
  ASSERT_FALSE(form->no_users());
  EXPECT_EQ(form->names().items(), (QStringList{"ANA", "BETO"}));
  EXPECT_EQ(form->names().selected_text(), "ANA");
  const int result = ShowWith(*form, [&] {
    EXPECT_FALSE(form->enter_button().enabled()) << "nothing typed";
    Type(*form, "x");
    EXPECT_TRUE(form->enter_button().enabled());
    Choose(*form, 1);
    EXPECT_EQ(form->password().text(), "") << "another user empties the password";
    EXPECT_FALSE(form->enter_button().enabled());
    Choose(*form, 0);
    // Lower-case clave is refused five times, and after each refusal the file is not held.
    for (int attempt = 0; attempt < 5; ++attempt) {
      Type(*form, "clave");
      form->enter_button().Click();
      EXPECT_TRUE(Free("ANA"));
    }
    // The right password with trailing spaces, entered with Return, is accepted, as the result of
    // 1 below shows.
    Type(*form, "Clave  ");
    QTest::keyClick(form->password().widget(), Qt::Key_Return);
  });
  EXPECT_EQ(result, 1);
  // Each refusal doubles the pause, starting at 1000 ms, and the fifth stays at the 8000 ms of the
  // fourth: 1000, 2000, 4000, 8000, 8000.
  EXPECT_EQ(pauses_, (std::vector<int>{1000, 2000, 4000, 8000, 8000}));
  ASSERT_EQ(messages_.size(), 5u);
  for (size_t index = 0; index < 5; ++index) EXPECT_TRUE(Said(index, kRefused)) << messages_[index];
  EXPECT_EQ(form->user()->name(), "ANA");
  EXPECT_TRUE(Free("ANA")) << "the log-in leaves the file to the Lock";
}

// As a user meets it: the focus starts in the password; a refused one is selected with the focus
// back on it, so that what is typed next replaces it; the pause shows the busy cursor.
TEST_F(VUserLogInTest, TheFocusStartsInThePasswordAndARefusedOneIsSelectedForRetyping) {
  AddUser("ANA", "Clave");
  auto driver = AnswerMessages();
  std::vector<bool> busy;
  // Here the pause callback records whether the wait cursor is on while the pause runs.
  auto form = std::make_shared<VUserLogIn>([&](int) {
    busy.push_back(QGuiApplication::overrideCursor() != nullptr &&
                   QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor);
  });
  form->New();
  const int result = ShowWith(*form, [&] {
    EXPECT_EQ(form->widget()->focusWidget(), form->password().widget());
    QTest::keyClicks(form->widget()->focusWidget(), "clave");
    QTest::keyClick(form->widget()->focusWidget(), Qt::Key_Return);
    // The window's focus is back in the password (the window's own, whichever window the
    // desktop activates after the message box).
    EXPECT_EQ(form->widget()->focusWidget(), form->password().widget());
    auto* line = qobject_cast<QLineEdit*>(form->password().widget());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->selectedText(), "clave");
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the busy cursor ends with the pause";
    QTest::keyClicks(line, "Clave");
    EXPECT_EQ(line->text(), "Clave");
    QTest::keyClick(line, Qt::Key_Return);
  });
  EXPECT_EQ(result, 1);
  // One refusal gives one pause, and the wait cursor showed during it.
  EXPECT_EQ(busy, (std::vector<bool>{true}));
}

TEST_F(VUserLogInTest, AUserLoggedInElsewhereOrADamagedFileIsRefusedWithoutAPause) {
  AddUser("ANA", "Clave");
  WriteBytes(folder_.File("ROTO"), FileBytes("3.3", "abc", 9));
  auto driver = AnswerMessages();
  auto form = NewLogIn();
  const int result = ShowWith(*form, [&] {
    {
      // The child holds ANA's file only within this block, so the file is released before the next
      // user is tried.
      HeldInChild child(folder_.File("ANA").string());
      ASSERT_TRUE(child.held());
      Type(*form, "Clave");
      form->enter_button().Click();
    }
    // Index 1 is ROTO, whose file was written with damaged bytes.
    Choose(*form, 1);
    Type(*form, "abc");
    form->enter_button().Click();
    EXPECT_TRUE(Free("ROTO"));
    form->exit_button().Click();
  });
  EXPECT_EQ(result, 2);
  EXPECT_TRUE(pauses_.empty());
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_TRUE(Said(0, kHeld)) << messages_[0];
  // The literal is split so the hex escape stops before ado, whose a and d would otherwise be read
  // as more hex digits.
  EXPECT_TRUE(Said(1, "El Archivo del Usuario est\xC3\xA1 Da\xC3\xB1" "ado.")) << messages_[1];
}

TEST_F(VUserLogInTest, EscEndsWithTwoAndNoUserFilesEndAtOnce) {
  AddUser("ANA", "Clave");
  auto driver = AnswerMessages();
  auto form = NewLogIn();
  // Esc ends the form with 2, the same result as the exit button in the test above.
  EXPECT_EQ(ShowWith(*form, [&] { testing_support::PressEsc(form->widget()); }), 2);

  std::filesystem::remove(folder_.File("ANA"));
  std::shared_ptr<VUser> logged;
  // With the only file removed and no steps queued, ShowUserLogIn answers 2, leaves logged null
  // and says there are no users.
  EXPECT_EQ(ShowUserLogIn(nullptr, logged), 2);
  EXPECT_EQ(logged, nullptr);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_TRUE(Said(0, "No se Encontraron Usuarios"));
}

TEST_F(VUserLogInTest, ALogInOnAnOlderFileRewritesItAsTheCurrentVersion) {
  const std::string original = FileBytes("3.1", "Vieja", 2);
  WriteBytes(folder_.File("ANTIGUO"), original);
  auto driver = AnswerMessages();
  auto form = NewLogIn();
  EXPECT_EQ(ShowWith(*form, [&] {
              Type(*form, "VIEJA");
              form->enter_button().Click();
            }),
            1);
  const std::string upgraded = ReadBytes(folder_.File("ANTIGUO"));
  // The version text is the three bytes at offset 74, and the last 304 bytes of the file must be
  // the same as before the rewrite.
  EXPECT_EQ(upgraded.substr(74, 3), "4.0");
  EXPECT_EQ(upgraded.substr(upgraded.size() - 304), original.substr(original.size() - 304));
  auto user = std::make_shared<VUser>();
  user->Open("ANTIGUO");
  // VIEJA was typed at the log-in, and the rewritten file accepts vieja.
  EXPECT_TRUE(user->PassWOk("vieja"));
}

TEST_F(VUserLogInTest, NoPasswordReachesTheDebugOutputOrAMessage) {
  const std::string log = (folder_.root() / "debug.txt").string();
  os::SetDebugFile(log);
  WriteBytes(folder_.File("ANA"), FileBytes("3.1", "Secreto9", 1));
  WriteBytes(folder_.File("BETO"), FileBytes("4.0", "Secreto8", 1));
  // Writing the upgraded file fails: a folder stands where its temporary file would go.
  std::filesystem::create_directory(folder_.path() / "ANA.AcV.tmp");
  auto driver = AnswerMessages();
  auto form = NewLogIn();
  ShowWith(*form, [&] {
    Type(*form, "Secreto7");
    form->enter_button().Click();
    Choose(*form, 1);
    Type(*form, "Secreto8");
    form->enter_button().Click();
    Choose(*form, 0);
    Type(*form, "Secreto9");
    form->enter_button().Click();
  });
  // The failed write leaves ANA's file at its old version.
  EXPECT_EQ(ReadBytes(folder_.File("ANA")).substr(74, 3), "3.1");
  form->user()->ItemEnabled(Value::Integer(400));
  os::SetDebugFile("");
  std::string seen = ReadBytes(log);
  for (const std::string& message : messages_) seen += message;
  ASSERT_NE(seen.find("fuera del rango"), std::string::npos) << seen;
  // Each typed password, and the upper-case form of ANA's, must be absent from both the debug log
  // and every box text.
  for (const char* password : {"Secreto7", "Secreto8", "Secreto9", "SECRETO9"}) {
    EXPECT_EQ(seen.find(password), std::string::npos) << password << " in " << seen;
  }
}

// The user that the tool creates logs in.
TEST_F(VUserLogInTest, TheToolsSupervisorLogsIn) {
  const std::string input = (folder_.root() / "clave.txt").string();
  WriteBytes(input, "Primera\n");
  WriteBytes(folder_.root() / "FondoFijoV.Ini", "[DIR]\r\nUsuarios=Usuarios\\\r\n");
  // The password Primera reaches the tool on standard input and its output is discarded; system
  // answers 0 only when the shell command exits with 0.
  const std::string command = std::string("FONDOFIJO_TEST_PASSWORD_ROUNDS=1000 '") + FONDO_USER_TOOL +
                              "' --carpeta '" + folder_.root().string() +
                              "' < '" + input + "' > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  auto driver = AnswerMessages();
  auto form = NewLogIn();
  EXPECT_EQ(ShowWith(*form, [&] {
              Type(*form, "Primera");
              form->enter_button().Click();
            }),
            1);
  EXPECT_TRUE(messages_.empty());
  // The tool's user enters at level 5 without any box.
  EXPECT_EQ(form->user()->level(), 5);
}

}  // namespace

namespace {

// A picture of the window as a user sees it, in the build folder; its pixels show the navy panel
// and the header pictures in place.
TEST_F(VUserLogInTest, ScreenshotShowsTheHeaderAndTheNavyPanel) {
  AddUser("SUPERVISOR", "Clave");
  AddUser("CAJERO", "Clave");
  auto form = NewLogIn();
  QImage shot;
  ShowWith(*form, [&] {
    Type(*form, "abc");
    shot = form->widget()->grab().toImage();
    EXPECT_EQ(testing_support::CutTexts(form->widget()), std::vector<std::string>());
    form->exit_button().Click();
  });
  // The size is divided by the device pixel ratio so the check holds on scaled screens: 582 by 414
  // logical pixels.
  ASSERT_EQ(shot.size() / shot.devicePixelRatio(), QSize(582, 414));
  const std::filesystem::path folder = std::filesystem::path(FONDO_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(shot.save(QString::fromStdString((folder / "vuserlogin.png").string())));
  // The coordinates below are logical and are multiplied by scale to reach image pixels.
  const double scale = shot.devicePixelRatio();
  EXPECT_EQ(shot.pixelColor(int(20 * scale), int(250 * scale)), QColor(0, 0, 128)) << "the navy panel";
  int drawn = 0;  // pixels of the header picture across the middle of the header
  for (int x = 0; x < 582; ++x) drawn += shot.pixelColor(int(x * scale), int(53 * scale)) != QColor(Qt::white);
  EXPECT_GT(drawn, 50) << "the header picture";
}

}  // namespace
