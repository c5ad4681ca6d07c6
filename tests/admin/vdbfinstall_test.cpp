/*
 * Tests the mode-1 installation window end to end against a test home directory. Each window test
 * builds a VDBFInstall and, when attended, clicks its action from a zero-delay timer once the
 * modal loop runs. It then checks the boxes Boxes collected, the log text and a byte snapshot of
 * the data directory. The fixture replaces the retry pause with a no-op so retried opens never
 * wait, and restores it afterwards. A separate crash test calls admin::InstallTables directly
 * through an env that kills a child at each step, and requires every table to stay either old or
 * new.
 */
#include "admin/vdbfinstall.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include <QPlainTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include "admin/install_tables.h"
#include "admin/vnetwork.h"
#include "admin_test_support.h"
#include "platform/dbf/cdx_index.h"
#include "platform/dbf/field_codec.h"
#include "platform/dbf/table.h"
#include "platform/kit/app/x_timer.h"
#include "screen/controls/tglassbtn.h"
#include "shell/background_services.h"
#include "shell/vuser.h"
#include "shell/vuserspresence.h"
#include "support/cut_texts.h"
#include "support/killing_env.h"
#include "support/modal_boxes.h"
#include "support/qt_application.h"

namespace {

using admin_testing::Boxes;
using admin_testing::ReadBytes;
using admin_testing::Rows;
using admin_testing::Snapshot;
using admin_testing::TagNames;
namespace fs = std::filesystem;

using admin_testing::kSeeded;

class VDBFInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Retries during a run would otherwise pause between attempts; the no-op keeps the held-table
    // test fast, and TearDown passes nullptr to undo it.
    admin::SetRetryPause([] {});
  }
  void TearDown() override { admin::SetRetryPause(nullptr); }

  // Shows the window of mode 1; unless unattended, clicks its action once it is up.
  std::shared_ptr<VDBFInstall> Run(bool automatic) {
    auto window = VDBFInstall::Make(1);
    window->set_automatic(automatic);
    window->New();
    if (!automatic) {
      // The click is queued with a zero-delay single shot so it runs only after ShowModal has
      // entered its event loop; Close(true) then ends that loop so ShowModal returns to the test.
      QTimer::singleShot(0, [window] {
        window->Button1Click();
        window->Close(true);
      });
    }
    window->ShowModal();
    return window;
  }
  // Plain concatenation, so this relies on home_.Data() ending in a path separator.
  std::string Data(const std::string& name) const { return home_.Data() + name; }
  // A first installation, then one more record in Clientes, so that it differs from a new one.
  void InstallAndAddAClient() {
    {
      // Boxes lives in its own scope so its capture of message boxes ends before the table is
      // opened.
      Boxes boxes;
      Run(true);
    }
    std::unique_ptr<dbf::Table> clientes;
    // After the first install Clientes holds kSeeded; appending one blank record makes it differ,
    // so a later replacement is visible in its rows.
    ASSERT_TRUE(dbf::Table::Open(os::Env::Default(), Data("Clientes.dbf"), {dbf::OpenMode::kExclusive, false}, clientes)
                    .ok());
    uint32_t number = 0;
    ASSERT_TRUE(clientes->AppendRecord(dbf::BlankRecord(clientes->header()), number).ok());
  }

  testing_support::QtApplication app_;
  admin_testing::Home home_;
};

TEST_F(VDBFInstallTest, FirstStartInstallsEveryTableWithItsRowsAndTags) {
  // Held in a unique_ptr so it can be reset after the first check, ending its capture before the
  // files are read.
  auto boxes = std::make_unique<Boxes>();
  auto window = Run(true);
  EXPECT_EQ(boxes->said, std::vector<std::string>{"Instalaci\xF3n Finalizada"});
  boxes.reset();
  EXPECT_EQ(admin_testing::Stand().first_user_calls, 1);
  EXPECT_FALSE(window->widget()->isVisible());

  // Params is created with one empty row, which Rows renders as a lone "|".
  EXPECT_EQ(Rows(Data("Params.dbf")), std::vector<std::string>{"|"});
  EXPECT_EQ(Rows(Data("Clientes.dbf")), kSeeded);
  EXPECT_TRUE(Rows(Data("Movs.dbf")).empty());
  EXPECT_EQ(TagNames(Data("Clientes.cdx")), (std::vector<std::string>{"CLAVE", "PAPELERA"}));
  EXPECT_EQ(TagNames(Data("Movs.cdx")), std::vector<std::string>{"FECHA"});
  // Params gets no index file, and the stand records that no params were passed.
  EXPECT_FALSE(fs::exists(Data("Params.cdx")));
  EXPECT_FALSE(admin_testing::Stand().with_params);
  // Widths from the settings' defaults: K 5, Z 6.
  std::unique_ptr<dbf::Table> movs;
  ASSERT_TRUE(dbf::Table::Open(os::Env::Default(), Data("Movs.dbf"), {}, movs).ok());
  EXPECT_EQ(movs->fields()[0].length, 6u);
  movs.reset();
  // The log is converted to cp1252 so it compares with the literals, which spell accents as single
  // bytes such as \xF3.
  const std::string log = kit::ToCp1252(window->LogText());
  EXPECT_NE(log.find("\nCreando: Clientes.ok.\nAnexando Informaci\xF3n...."), std::string::npos) << log;
  EXPECT_NE(log.find("Creando Indices.... \nCreando Indices.... Clientes.\nCreando Indices.... Movimientos."),
            std::string::npos)
      << log;
  // Exactly six files: only Clientes has an .fpt file, and Params has no .cdx.
  EXPECT_EQ(std::set<std::string>({"Params.dbf", "Clientes.dbf", "Clientes.fpt", "Clientes.cdx", "Movs.dbf",
                                   "Movs.cdx"}),
            [&] {
              std::set<std::string> names;
              for (const auto& [name, bytes] : Snapshot(home_.Data())) names.insert(name);
              return names;
            }());

  // A second unattended run replaces nothing.
  const auto before = Snapshot(home_.Data());
  Boxes again;
  Run(true);
  EXPECT_EQ(Snapshot(home_.Data()), before);
  EXPECT_EQ(again.said, std::vector<std::string>{"Instalaci\xF3n Finalizada"});
}

TEST_F(VDBFInstallTest, ExistingTablesAreReplacedOnlyAfterTheOneQuestion) {
  InstallAndAddAClient();
  const auto before = Snapshot(home_.Data());
  {
    // The first pass answers "&No": the question comes second among three boxes, the data stays as
    // it was, and the log says Clientes was kept.
    Boxes boxes(QStringLiteral("&No"));
    auto window = Run(false);
    ASSERT_EQ(boxes.said.size(), 3u);
    EXPECT_EQ(boxes.said[1],
              "Las siguientes tablas ya existen y ser\xE1n reemplazadas; su informaci\xF3n se perder\xE1:\n"
              "Params, Clientes, Movs\n\xBF" "Desea reemplazarlas?");
    EXPECT_EQ(boxes.said[2], "Instalaci\xF3n Finalizada");
    EXPECT_EQ(Snapshot(home_.Data()), before);
    EXPECT_NE(kit::ToCp1252(window->LogText()).find("Se conserva: Clientes."), std::string::npos);
  }
  // Answering "&Si" replaces the tables, so the extra client is gone and Clientes is back to
  // kSeeded with both tags.
  Boxes boxes(QStringLiteral("&Si"));
  Run(false);
  EXPECT_EQ(Rows(Data("Clientes.dbf")), kSeeded);
  EXPECT_EQ(TagNames(Data("Clientes.cdx")), (std::vector<std::string>{"CLAVE", "PAPELERA"}));
  EXPECT_EQ(boxes.said.back(), "Instalaci\xF3n Finalizada");
}

// The question's "Sí" loses every table's information: Enter answers "No", and the tables stay
// byte for byte.
TEST_F(VDBFInstallTest, EnterOnTheReplaceQuestionKeepsEveryTable) {
  InstallAndAddAClient();
  const auto before = Snapshot(home_.Data());
  std::vector<std::string> said;
  // Each box's text is recorded; only the replace question, recognised by its "&Si" button, gets
  // Enter, so the test depends on Enter choosing "No" there.
  testing_support::BoxDriver driver(
      [&](QWidget* box) {
        said.push_back(admin_testing::BoxText(box));
        if (testing_support::Button(box, QStringLiteral("&Si")) != nullptr) return testing_support::PressEnter(box);
        testing_support::Click(box, QStringLiteral("&Aceptar"));
      },
      [](QWidget* box) { return box->findChild<QPlainTextEdit*>() != nullptr; });
  Run(false);
  ASSERT_EQ(said.size(), 3u);
  EXPECT_NE(said[1].find("Desea reemplazarlas?"), std::string::npos) << said[1];
  EXPECT_EQ(Snapshot(home_.Data()), before);
}

TEST_F(VDBFInstallTest, TableAnotherProcessHoldsStaysAndTheRestInstall) {
  InstallAndAddAClient();
  // The bytes are read before the child process holds Movs.dbf, to prove the held table is left
  // untouched.
  const std::string held = ReadBytes(Data("Movs.dbf"));
  admin_testing::ChildHolder holder(Data("Movs.dbf"));
  Boxes boxes(QStringLiteral("&Si"));
  Run(false);
  EXPECT_EQ(ReadBytes(Data("Movs.dbf")), held);
  EXPECT_EQ(Rows(Data("Clientes.dbf")), kSeeded);
  ASSERT_GE(boxes.said.size(), 2u);
  // The second-to-last box reports the unusable table, and the last one lists each table left
  // uninstalled with its reason.
  EXPECT_EQ(boxes.said[boxes.said.size() - 2], "No se puede usar el Archivo de Datos:\nMovs\nIntentelo mas Tarde.");
  EXPECT_EQ(boxes.said.back(),
            "La Instalaci\xF3n no se complet\xF3. Tablas sin instalar:\nMovs: en uso por otro usuario");
}

TEST_F(VDBFInstallTest, NothingIsTouchedWhileOthersAreLoggedIn) {
  // With one other user logged in, the installation must refuse before touching any file.
  admin_testing::Stand().logged_in = 1;
  {
    Boxes boxes;
    // Unattended, the refusal is silent: no box at all.
    Run(true);
    EXPECT_TRUE(boxes.said.empty());
  }
  {
    Boxes boxes;
    auto window = VDBFInstall::Make(1);
    window->New();
    QTimer::singleShot(0, [window] {
      window->Button1Click();
      window->Close(true);
    });
    window->ShowModal();
    // Attended, the action button ends up disabled and the second box explains why.
    EXPECT_FALSE(window->oButton1->enabled());
    ASSERT_EQ(boxes.said.size(), 2u);
    EXPECT_EQ(boxes.said[1],
              "Existen conexiones de usuario al Sistema,\nno puede continuar con el proceso en curso.\n"
              "Cierre la ventana y vuelva a intentar.");
  }
  EXPECT_TRUE(Snapshot(home_.Data()).empty());
  // No first-user setup ran, and the data directory is still empty.
  EXPECT_EQ(admin_testing::Stand().first_user_calls, 0);
}

TEST_F(VDBFInstallTest, DictionaryIsCheckedBeforeAnythingIsTouched) {
  struct Case {
    const char* what;
    std::string dictionary;  // empty: no dictionary
    std::string said;
  };
  std::string damaged = admin_testing::DictionaryText();
  // A bad block is appended after valid tables, so an error proves the whole dictionary is read
  // before any table is created.
  damaged += "{C+}\r\n{B+}\r\nMala\r\nCAMPO X 3 0\r\n{B-}\r\n";
  const Case cases[] = {
      {"missing", "", "Archivo de Normalizaci\xF3n o Instalaci\xF3n no Existe"},
      {"damaged after good tables", damaged, "Archivo de Normalizaci\xF3n o Instalaci\xF3n Da\xF1" "ado, l\xEDnea 31"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with no dictionary; an empty text leaves the file absent.
    fs::remove(home_.Drivers() + "Instalar.Velko");
    if (!c.dictionary.empty()) admin_testing::WriteFile(home_.Drivers() + "Instalar.Velko", c.dictionary);
    Boxes boxes;
    Run(true);
    EXPECT_EQ(boxes.said, std::vector<std::string>{c.said});
    EXPECT_TRUE(Snapshot(home_.Data()).empty());
  }
}

TEST_F(VDBFInstallTest, ShowsItsWindow) {
  Boxes boxes;
  auto window = VDBFInstall::Make(1);
  window->New();
  window->Log("\r\nCreando: Clientes.ok.");
  // No label or button text is cut off in the window.
  EXPECT_EQ(testing_support::CutTexts(window->widget()), std::vector<std::string>());
  const QImage shot = window->widget()->grab().toImage();
  // The grabbed image is also saved under the build directory as a screenshot.
  EXPECT_EQ(shot.size(), QSize(603, 413));
  fs::create_directories(FONDO_BINARY_DIR "/screenshots");
  EXPECT_TRUE(shot.save(FONDO_BINARY_DIR "/screenshots/vdbfinstall.png"));
  window->Close(true);
}

// The heartbeat is paused while the installation window is open: its timer stopped and its table
// closed, so that the installation may replace the tables; it runs again once the window closes.
TEST_F(VDBFInstallTest, TheHeartbeatPausesWhileTheWindowIsOpen) {
  // With user control on and a user set, StartPresence creates oUsersOnLine with its heartbeat
  // running.
  AppData().Set("lUserControlAccess", xbase::Value::Logical(true));
  // An account as reset holds every right, the installation's among them.
  auto user = std::make_shared<VUser>();
  user->Reset("SUPERVISOR");
  user->Set("cNetName", xbase::Value::Text("sup.pc"));
  user->Set("cLocalIP", xbase::Value::Text("10.0.0.3"));
  AppData().AddData("TAppUser", xbase::Value::FromObject(user));
  shell::StartPresence(nullptr);
  auto presence = std::dynamic_pointer_cast<VUsersPresence>(AppData().Get("oUsersOnLine").object_ref());
  ASSERT_NE(presence, nullptr);
  ASSERT_TRUE(presence->enabled());
  Boxes boxes;
  auto window = VDBFInstall::Make(1);
  window->New();
  // These checks run inside the modal loop, that is while the window is open.
  QTimer::singleShot(0, [&] {
    EXPECT_FALSE(presence->enabled());
    EXPECT_FALSE(presence->timer()->active());
    EXPECT_FALSE(AppData().Get("oDBFUsuarios").is_object());
    window->Close(true);
  });
  window->ShowModal();
  EXPECT_TRUE(presence->enabled());
  EXPECT_TRUE(presence->timer()->active());
  EXPECT_TRUE(AppData().Get("oDBFUsuarios").is_object());
  // Releasing the services writes the station's last beat before Usuarios.dbf is read.
  shell::ReleaseBackgroundServices();
  const auto rows = Rows(Data("Usuarios.dbf"));
  ASSERT_EQ(rows.size(), 1u);
  // rfind with position 0 checks that the row starts with the user, address and station name.
  EXPECT_EQ(rows[0].rfind("SUPERVISOR|10.0.0.3|sup.pc|", 0), 0u) << rows[0];
  EXPECT_NE(rows[0].find("|F|"), std::string::npos) << "the last beat says the station left: " << rows[0];
}

// A child killed at each kind of write, flush, rename and removal, in each phase (the cut points),
// of a replacing installation leaves each table whole, old or new; the next run finishes.
TEST(InstallCrashTest, EveryInterruptionLeavesTheOldTableOrTheNew) {
  admin_testing::Home home;
  admin::Dictionary dictionary;
  int bad_line = 0;
  // ReadDictionary sets bad_line only on a damaged file; here it must read cleanly.
  ASSERT_EQ(admin::ReadDictionary(*os::Env::Default(), home.Drivers() + "Instalar.Velko", {}, dictionary, bad_line),
            admin::DictionaryRead::kOk);
  const xbase::Value declarations = admin_testing::Declarations(false);
  admin::InstallHooks hooks;
  hooks.log = [](std::string_view) {};
  hooks.confirm_replace = [](const std::vector<std::string>&) { return true; };
  // The first, uninterrupted install gives the tables that the interrupted runs will try to
  // replace.
  ASSERT_TRUE(admin::InstallTables(dictionary, home.Data(), declarations, os::Env::Default(), hooks).complete());
  {
    std::unique_ptr<dbf::Table> clientes;
    ASSERT_TRUE(dbf::Table::Open(os::Env::Default(), home.Data() + "Clientes.dbf", {dbf::OpenMode::kExclusive, false},
                                 clientes)
                    .ok());
    uint32_t number = 0;
    ASSERT_TRUE(clientes->AppendRecord(dbf::BlankRecord(clientes->header()), number).ok());
    // A key and a memo are written so the old Clientes differs from the new one in both the .dbf
    // and the memo file.
    ASSERT_TRUE(clientes->WriteField(number, 0, "00009").ok());
    ASSERT_TRUE(clientes->WriteMemo(number, 2, "nota vieja").ok());
  }
  const std::vector<std::string> old_rows = Rows(home.Data() + "Clientes.dbf");
  // kSeeded has two rows, so three rows here confirm the extra record.
  ASSERT_EQ(old_rows.size(), 3u);
  const auto old_files = Snapshot(home.Data());

  // The first lambda runs a replacing install through the killing env; the second checks the files
  // after each kill.
  const int finished_at = admin_testing::KillAtEveryStep(
      home.Data(), old_files,
      [&](os::Env* env) { return admin::InstallTables(dictionary, home.Data(), declarations, env, hooks).complete(); },
      [&] {
        const std::vector<std::string> rows = Rows(home.Data() + "Clientes.dbf");
        // A kill may leave Clientes old or new, never a mix, and Params always keeps its single
        // row.
        EXPECT_TRUE(rows == old_rows || rows == kSeeded);
        EXPECT_EQ(Rows(home.Data() + "Params.dbf").size(), 1u);
        // A following normal run must complete from whatever state the kill left, ending with the
        // new Clientes and both tags.
        ASSERT_TRUE(admin::InstallTables(dictionary, home.Data(), declarations, os::Env::Default(), hooks).complete());
        EXPECT_EQ(Rows(home.Data() + "Clientes.dbf"), kSeeded);
        EXPECT_EQ(TagNames(home.Data() + "Clientes.cdx"), (std::vector<std::string>{"CLAVE", "PAPELERA"}));
      });
  // The count returned must exceed ten, so more than ten cut points were exercised before a run
  // finished.
  EXPECT_GT(finished_at, 10);
}

}  // namespace
