// The start's user steps through the frame's own log-in and lock: the users folder's check, the
// first user, the log-in window, AppData:TAppUser before the menus, and the lock.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "helpers/vappdata.h"
#include "platform/kit/app/x_application.h"
#include "shell/user_password.h"
#include "shell/vuser.h"
#include "support/killing_env.h"
#include "support/modal_boxes.h"
#include "frame_test_support.h"
#include "user_files.h"

namespace {

using frame_testing::RecordingFrame;
using frame_testing::Steps;
using xbase::Value;

// Starts a frame with the real log-in and answers every modal window through a BoxDriver. The
// member strings set before Start decide the answers, and said collects what each window showed.
class StartLogInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each saved password is hashed with the minimum iteration count, and TearDown restores the
    // default for later tests.
    shell::SetPasswordIterations(shell::kMinPasswordIterations);
    std::filesystem::create_directories(users());
    AppData().AddData("DIR_Usuarios", Value::Text("Usuarios\\"));
  }
  void TearDown() override { shell::ResetPasswordIterations(); }

  std::filesystem::path users() const { return home_.path() / "Usuarios"; }
  void AddUser(const std::string& name, const std::string& password, int level) {
    auto user = std::make_shared<VUser>();
    user->New();
    user->Reset(name);
    user->Set("cPassWord", Value::Text(password));
    user->Set("nLevel", Value::Integer(level));
    // ASSERT_TRUE inside a void helper returns only from AddUser, so the calling test goes on
    // after a failed save.
    ASSERT_TRUE(user->Save());
  }

  // Starts a frame with the real log-in; the user answers the start's windows: the first-user
  // dialog (saving `first_user` with "Clave1", or "&Salir" when empty), the log-in (user
  // `log_in`, password `password`) and every message box, whose text is kept.
  std::shared_ptr<RecordingFrame> Start(const std::function<void(RecordingFrame&)>& prepare = {}) {
    // Windows are told apart first by the first-user title, then by a combo box of user names;
    // anything else is handled as a message box and closed with &Aceptar.
    testing_support::BoxDriver driver([this](QWidget* box) {
      if (box->windowTitle() == QStringLiteral("Primer Usuario del Sistema")) {
        said.push_back("primer usuario");
        if (first_user.empty()) return testing_support::Click(box, QStringLiteral("&Salir"));
        const QList<QLineEdit*> edits = box->findChildren<QLineEdit*>();
        // The first edit is cleared and gets the user name, and the next two edits both get
        // Clave1.
        edits[0]->clear();
        QTest::keyClicks(edits[0], QString::fromStdString(first_user));
        for (int index : {1, 2}) QTest::keyClicks(edits[index], QStringLiteral("Clave1"));
        return testing_support::Click(box, QStringLiteral("&Guardar"));
      }
      if (auto* names = box->findChild<QComboBox*>()) {
        // The combo's text is recorded before it is changed, so said shows which user the log-in
        // window offered first.
        said.push_back("acceso " + names->currentText().toStdString());
        const int index = names->findText(QString::fromStdString(log_in));
        names->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, so the signal is emitted here as a user's
        // choice would emit it.
        emit names->activated(index);
        QTest::keyClicks(box->findChild<QLineEdit*>(), QString::fromStdString(password));
        return testing_support::Click(box, QStringLiteral("&Ingresar"));
      }
      said.push_back(testing_support::BoxText(box).toStdString());
      testing_support::Click(box, QStringLiteral("&Aceptar"));
    });
    // Each Start resets the application first, since the cases read terminated() after every
    // start.
    kit::ResetApplication();
    auto frame = std::make_shared<RecordingFrame>();
    frame->real_login = true;
    frame->New();
    // Records the user held in TAppUser at the moment the menus are built, or "(nadie)" when
    // TAppUser holds no object.
    frame->bar_menu = [this](RecordingFrame&) {
      const Value user = AppData().Get("TAppUser");
      user_at_menus = user.is_object() ? static_cast<VUser&>(user.object()).name() : "(nadie)";
    };
    if (prepare) prepare(*frame);
    // Steps are cleared after prepare, so only the steps taken by Show are recorded.
    Steps().clear();
    frame->Show();
    return frame;
  }

  frame_testing::FrameHome home_;
  std::vector<std::string> said;
  std::string first_user;
  std::string log_in = "ANA";
  std::string password = "Clave";
  std::string user_at_menus;
};

TEST_F(StartLogInTest, TheUserIsTheProgramsBeforeTheMenusAndHisFileIsLockedOrTheRunEnds) {
  AddUser("ANA", "Clave", 5);
  AddUser("BETO", "Otra", 1);
  struct Case {
    std::string between;  // what happens between the log-in and the lock
    std::string said;     // after the log-in
  };
  const Case cases[] = {
      {"hold", "Usuario ya Ingresado en otra Terminal.\r\nVerifique y Reintente"},
      {"remove", "No se pudo marcar al usuario como conectado.\r\nVerifique y Reintente"},
      {"", ""},
  };
  for (const Case& c : cases) {
    said.clear();
    user_at_menus.clear();
    // The "remove" case deletes the logged user's file, so the failing cases use BETO and keep
    // ANA's file for the last case, which logs in as ANA.
    log_in = c.between.empty() ? "ANA" : "BETO";
    password = c.between.empty() ? "Clave" : "Otra";
    // held is declared in the loop body, so an exclusive open made in the handler lasts through
    // the lock attempt and is released at the end of each iteration.
    std::unique_ptr<os::File> held;
    auto frame = Start([&](RecordingFrame& started) {
      // The handler is installed through prepare, before Show, so it is already in place for the
      // start's own log-in.
      started.SetEvent("OnPostUser", kit::Handler::Block(Value::FromBlock(xbase::MakeNativeBlock([&](std::span<const Value>) {
                         const std::string file = (users() / (log_in + ".AcV")).string();
                         if (c.between == "hold") {
                           (void)os::Env::Default()->OpenFile(
                               file, {os::Access::kRead, os::Share::kExclusive, os::Create::kOpenExisting}, held);
                         } else if (c.between == "remove") {
                           std::filesystem::remove(file);
                         }
                         return Value();
                       }))));
    });
    std::vector<std::string> expected = {"acceso ANA"};
    if (!c.said.empty()) expected.push_back(c.said);
    EXPECT_EQ(said, expected) << c.between;
    // AppData:TAppUser is set before BarMenu, and the menus are built only for a user whose file
    // is locked.
    EXPECT_EQ(user_at_menus, c.said.empty() ? log_in : "") << c.between;
    EXPECT_EQ(kit::Application().terminated(), !c.said.empty()) << c.between;
    // When the lock fails, the last step is LockUser; a successful start goes on to ReleaseSplash.
    EXPECT_EQ(Steps().back(), c.said.empty() ? "ReleaseSplash" : "LockUser") << c.between;
    frame->Close(true);
  }
  // The lock of the last start stands: the user is logged in, for this station and the others.
  EXPECT_EQ(VUSERLOGGED(), 1);
  // RunInChild opens ANA from a separate process while this process keeps the lock, and the test
  // expects status 32 from that open.
  EXPECT_EQ(testing_support::RunInChild([] {
              auto other = std::make_shared<VUser>();
              other->Open("ANA");
              return other->status();
            }),
            32);
}

TEST_F(StartLogInTest, WithoutUsersTheFirstUserIsOfferedOncePerRunAndAnUnreadableFolderIsNotNoUsers) {
  const std::string stop =
      "No se Encontraron Usuarios.\r\nCree el primer usuario al volver a iniciar el programa, o con la herramienta "
      "fondofijo-usuario.";
  struct Case {
    const char* name;
    bool offered_before;  // the installation of this run offered the dialog already
    bool folder;
    std::string first_user;
    std::vector<std::string> said;
    bool ends;
  };
  // Only the case that creates JEFA reaches the log-in and keeps running; every other case stops
  // at LogIn after its own message.
  const Case cases[] = {
      {"dialogo cerrado", false, true, "", {"primer usuario", stop}, true},
      {"ya ofrecido", true, true, "", {stop}, true},
      {"sin carpeta", false, false, "", {"No se puede leer la carpeta de usuarios:\r\n" + users().string() + "/"}, true},
      {"primer usuario creado", false, true, "JEFA", {"primer usuario", "acceso JEFA"}, false},
  };
  for (const Case& c : cases) {
    said.clear();
    // The users folder is removed and, only when the case has folder set, created again empty, so
    // no user from an earlier case remains.
    std::filesystem::remove_all(users());
    if (c.folder) std::filesystem::create_directories(users());
    // When lUserFirstOffered is true, the first-user dialog is not shown and only the stop message
    // appears.
    AppData().AddData("lUserFirstOffered", Value::Logical(c.offered_before));
    first_user = c.first_user;
    // JEFA with Clave1 matches what the first-user dialog saves, so the log-in that follows a
    // created user succeeds.
    log_in = "JEFA";
    password = "Clave1";
    auto frame = Start();
    EXPECT_EQ(said, c.said) << c.name;
    EXPECT_EQ(kit::Application().terminated(), c.ends) << c.name;
    EXPECT_EQ(Steps().back(), c.ends ? "LogIn" : "ReleaseSplash") << c.name;
    frame->Close(true);
  }
}

}  // namespace
