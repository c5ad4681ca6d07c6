// Two stations set up as the README tells: each with its own home folder, both on one data
// folder that lies outside either home, named in each station's FondoFijoV.Ini by an absolute
// path on one and by a relative path that climbs out of the home ("..") on the other. Each is a
// run of the program's own start; the second runs in a process of its own.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "first_start.h"
#include "funds/fund_entry.h"
#include "funds/startup.h"
#include "funds/tfondofijomain.h"
#include "helpers/vappdata.h"
#include "platform/dbf/field_codec.h"
#include "platform/dbf/table.h"
#include "platform/kit/data/x_dataset.h"
#include "platform/kit/forms/x_menu.h"
#include "platform/xbase/blanks.h"
#include "platform/xbase/convert.h"
#include "platform/xbase/dates.h"
#include "screen/data/tdatasource.h"
#include "screen/data/tdbfdataset.h"
#include "screen/dialogs/vmessage.h"
#include "shell/vacercade.h"
#include "support/modal_boxes.h"
#include "support/qt_application.h"
#include "support/temp_folder.h"

namespace {

using xbase::Value;

constexpr const char* kSharedChildHome = "FONDO_SHARED_CHILD_HOME";
const xbase::Date kDay = xbase::MakeDate(2026, 12, 16);

std::string ReportText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The beneficiaries of the live movements of FondFMov.dbf in `folder`, read straight from the
// table file.
std::vector<std::string> StoredBeneficiaries(const std::filesystem::path& folder) {
  std::vector<std::string> comments;
  std::unique_ptr<dbf::Table> table;
  const std::string path = (folder / "FondFMov.dbf").string();
  if (!dbf::Table::Open(os::Env::Default(), path, {dbf::OpenMode::kShared, true}, table).ok()) return comments;
  uint32_t count = 0;
  (void)table->RecordCount(count);
  std::string record;
  for (uint32_t number = 1; number <= count; ++number) {
    if (!table->ReadRecord(number, record).ok() || record[0] == '*') continue;
    for (const dbf::Field& field : table->fields()) {
      if (field.name == "BNEFICIARI") comments.emplace_back(dbf::TrimmedText(field, record));
    }
  }
  return comments;
}

std::shared_ptr<TDBFDataSet> ProgramTable(const char* member) {
  const Value value = OptionalSetting(member);
  return value.is_object() ? std::dynamic_pointer_cast<TDBFDataSet>(value.object_ref()) : nullptr;
}

// Saves an expense to `beneficiary` through the tables the program opened at its start, opening the
// day first when it has no header yet.
bool SaveExpense(const std::string& beneficiary) {
  auto headers = ProgramTable("oDBFFondoFijo");
  auto movements = ProgramTable("oDBFFondoFMovimientos");
  if (!headers || !movements) return false;
  funds::FundEntry opening;
  opening.date = kDay;
  opening.opening = true;
  opening.amount_cents = 100000;
  const funds::SaveOutcome opened = funds::SaveFundEntry(*headers, *movements, opening).outcome;
  funds::FundEntry expense;
  expense.date = kDay;
  expense.income = false;
  expense.amount_cents = 2550;
  expense.concept_text = "10";
  expense.beneficiary = beneficiary;
  return (opened == funds::SaveOutcome::kSaved || opened == funds::SaveOutcome::kRefused) &&
         funds::SaveFundEntry(*headers, *movements, expense).outcome == funds::SaveOutcome::kSaved;
}

void QuitProgram(TFondoFijoMain& main) { main.menu_bar_object()->items()[0]->action()->trigger(); }

// Every entry under `folder`, in name order, each file with its bytes.
std::string FolderListing(const std::filesystem::path& folder) {
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    std::string line = std::filesystem::relative(entry.path(), folder).string();
    if (entry.is_regular_file()) line += " = " + ReportText(entry.path());
    entries.push_back(line);
  }
  std::sort(entries.begin(), entries.end());
  std::string listing;
  for (const std::string& line : entries) listing += line + "\n";
  return listing;
}

// The question of a first start on an empty data folder that is not the home's own.
std::string EmptyFolderQuestion(const std::string& folder, const std::string& entry) {
  return "La carpeta de datos \xAB" + folder + "\xBB no tiene tablas (FondoFijoV.Ini, [DIR] Datos=" + entry +
         ").\r\nSi es una carpeta compartida, revise que est\xE9 disponible en esta terminal antes de continuar.\r\n\xBF"
         "Desea instalar en ella las tablas?";
}

bool SplashShown() {
  const Value splash = OptionalSetting("oAcerca");
  auto* window = splash.is_object() ? dynamic_cast<vAcercade*>(&splash.object()) : nullptr;
  return window != nullptr && window->widget() != nullptr && window->widget()->isVisible();
}

// The second station, started by TwoHomesShareOneDataFolderOutsideBoth in a process of its own
// (a disabled case, which no other run starts). It logs in with the user the first station made,
// reads what the first station wrote through the tables its start opened, writes a movement of
// its own and ends, reporting into its home folder; it fails, and so its process, when a step
// does not happen.
TEST(SharedFolderRoadTest, DISABLED_SecondStation) {
  const char* home_text = std::getenv(kSharedChildHome);
  ASSERT_NE(home_text, nullptr) << kSharedChildHome;
  const std::filesystem::path home(home_text);
  testing_support::QtApplication app;
  funds_testing::PrepareProgramStart(home);
  std::ofstream report(home / "child-report.txt");
  bool up = false;
  testing_support::BoxDriver start(
      [&](QWidget* box) {
        if (box->findChild<QComboBox*>() != nullptr) {
          box->findChild<QLineEdit*>()->insert(QLatin1String(funds_testing::FirstStart::kPassword));
          return testing_support::Click(box, QStringLiteral("&Ingresar"));
        }
        report << "caja " << testing_support::BoxText(box).toStdString() << "\n";
        testing_support::PressEsc(box);
      },
      [&](QWidget*) { return up; });
  QTimer walker;
  QObject::connect(&walker, &QTimer::timeout, [&] {
    auto main = std::dynamic_pointer_cast<TFondoFijoMain>(kit::XForm::MainForm());
    if (!main || QApplication::activeModalWidget() != nullptr || !OptionalSetting("TAppUser").is_object()) return;
    if (main->menu_bar_object() == nullptr || main->menu_bar_object()->items().empty()) return;
    walker.stop();
    up = true;
    const Value source = OptionalSetting("oDataSource");
    if (auto* data = source.is_object() ? dynamic_cast<TDataSource*>(&source.object()) : nullptr) {
      std::error_code error;
      const bool shared =
          std::filesystem::equivalent(data->kit_source().cConnect, home / ".." / ".." / "compartido" / "Datos", error);
      EXPECT_TRUE(shared) << data->kit_source().cConnect;
      report << (shared ? "datos compartidos" : "datos en " + data->kit_source().cConnect) << "\n";
    }
    if (auto movements = ProgramTable("oDBFFondoFMovimientos")) {
      for (const std::vector<Value>& row : movements->data_set()->SaveToArray({"BNEFICIARI"})) {
        report << "leido " << xbase::TrimBlanks(xbase::TextForm(row[0])) << "\n";
      }
    }
    const bool saved = SaveExpense("CAJA DOS");
    EXPECT_TRUE(saved);
    report << (saved ? "grabado" : "no grabado") << "\n";
    QuitProgram(*main);
  });
  walker.start(10);
  std::string refusal;
  funds::RunMainWindow(refusal);
  report << "fin" << refusal << "\n";
  report.close();
  EXPECT_TRUE(up);
  EXPECT_EQ(refusal, "");
  VDATASOURCECLOSEALL();
  kit::ResetApplication();
  ResetAppData();
}

TEST(SharedFolderRoadTest, TwoHomesShareOneDataFolderOutsideBoth) {
  auto app = std::make_unique<testing_support::QtApplication>();
  testing_support::TempFolder root;
  const std::filesystem::path shared = root.path() / "compartido";
  std::filesystem::create_directories(shared / "Datos");
  const std::filesystem::path second_home = root.path() / "estaciones" / "caja2";
  std::filesystem::create_directories(second_home);
  WriteText(second_home / "FondoFijoV.Ini",
            "[DIR]\r\nDatos=..\\..\\compartido\\Datos\\\r\nUsuarios=../../compartido/Usuarios/\r\n");

  // The first station: the shared folder is empty, so its first start asks, is answered "Si",
  // installs the tables there and makes the first supervisor, whose file goes to the shared
  // users folder.
  funds_testing::FirstStart start;
  const std::string data_entry = (shared / "Datos").string() + "/";
  WriteText(start.home() / "FondoFijoV.Ini",
            "[DIR]\r\nDatos=" + data_entry + "\r\nUsuarios=" + (shared / "Usuarios").string() + "/\r\n");
  start.answer_question = [](QWidget* box) { testing_support::Click(box, QStringLiteral("&Si")); };
  bool saved = false;
  QTimer walker;
  QObject::connect(&walker, &QTimer::timeout, [&] {
    auto main = start.MainWindowUp();
    if (!main) return;
    walker.stop();
    saved = SaveExpense("CAJA UNO");
    QuitProgram(*main);
  });
  walker.start(10);
  std::string refusal;
  funds::RunMainWindow(refusal);
  walker.stop();
  EXPECT_EQ(refusal, "");
  EXPECT_TRUE(saved);
  ASSERT_FALSE(start.steps().empty());
  EXPECT_EQ(start.steps().front(), EmptyFolderQuestion(data_entry, data_entry));
  start.End();
  EXPECT_FALSE(std::filesystem::exists(start.home() / "Datos"));
  EXPECT_EQ(StoredBeneficiaries(shared / "Datos"), std::vector<std::string>{"CAJA UNO"});

  // The second station, in its own process.
  QProcess second;
  second.setProcessChannelMode(QProcess::ForwardedChannels);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QString::fromLatin1(kSharedChildHome), QString::fromStdString(second_home.string()));
  second.setProcessEnvironment(environment);
  second.start(QStringLiteral("/proc/self/exe"), {QStringLiteral("--gtest_filter=SharedFolderRoadTest.DISABLED_SecondStation"),
                                                     QStringLiteral("--gtest_also_run_disabled_tests")});
  ASSERT_TRUE(second.waitForFinished(180000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(ReportText(second_home / "child-report.txt"),
            "datos compartidos\nleido CAJA UNO\ngrabado\nfin\n");
  EXPECT_FALSE(std::filesystem::exists(second_home / "Datos"));
  EXPECT_EQ(StoredBeneficiaries(shared / "Datos"), (std::vector<std::string>{"CAJA UNO", "CAJA DOS"}));
}

// An empty data folder outside the home, as an unmounted share leaves its mount point: the first
// start asks before it installs there, in front of the splash. Every way of saying "No" (Esc,
// Enter on the default button, the button) leaves the folder as it was, installs nothing in
// the home either, and ends the start with a message that names the folder.
TEST(SharedFolderRoadTest, AnEmptyDataFolderOutsideTheHomeGetsNoTablesWithoutAYes) {
  testing_support::QtApplication app;
  testing_support::TempFolder root;
  const std::filesystem::path mount = root.path() / "srv" / "fondo" / "Datos";
  std::filesystem::create_directories(mount / "lost+found");
  WriteText(mount / "LEAME.txt", "Punto de montaje de la carpeta compartida.\n");
  const std::string before = FolderListing(mount);
  const std::string entry = mount.string();
  const std::filesystem::path shots = std::filesystem::path(FONDO_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(shots);
  struct Case {
    const char* name;
    std::function<void(QWidget*)> answer;
  } cases[] = {
      {"Esc", testing_support::PressEsc},
      {"Enter", testing_support::PressEnter},
      {"No", [](QWidget* box) { testing_support::Click(box, QStringLiteral("&No")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    funds_testing::FirstStart start;
    WriteText(start.home() / "FondoFijoV.Ini", "[DIR]\r\nDatos=" + entry + "\r\n");
    bool splash_shown = true;
    start.answer_question = [&](QWidget* box) {
      splash_shown = SplashShown();
      if (&c == &cases[0]) box->grab().save(QString::fromStdString((shots / "empty_data_folder_question.png").string()));
      c.answer(box);
    };
    std::string refusal;
    EXPECT_EQ(funds::RunMainWindow(refusal), 1);
    EXPECT_EQ(refusal,
              "No se instalaron las tablas en la carpeta de datos \xAB" + entry + "/\xBB. El programa no puede iniciar.");
    EXPECT_EQ(start.steps(), std::vector<std::string>{EmptyFolderQuestion(entry + "/", entry)});
    EXPECT_FALSE(splash_shown);
    EXPECT_FALSE(SplashShown());
    EXPECT_EQ(FolderListing(mount), before);
    EXPECT_FALSE(std::filesystem::exists(start.home() / "Datos"));
    EXPECT_FALSE(std::filesystem::exists(start.home() / "Drivers" / "CommandsVars.velko"));
    EXPECT_FALSE(std::filesystem::exists(start.home() / "Cancelado.gif"));
  }
}

// A data folder that is not there stops the start with a message that names the folder and the
// setting; nothing is created, neither the folder nor tables anywhere, and nothing is asked.
TEST(SharedFolderRoadTest, AMissingDataFolderStopsTheStartAndCreatesNothing) {
  testing_support::QtApplication app;
  testing_support::TempFolder root;
  const std::string missing = (root.path() / "montaje" / "Datos").string() + "/";
  struct Case {
    std::string entry;
    std::string folder;  // as the message names it
  } cases[] = {
      {missing, missing},
      {"..\\..\\montaje\\Datos\\", ""},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.entry);
    funds_testing::FirstStart start;
    if (c.folder.empty()) {
      c.folder = (std::filesystem::weakly_canonical(start.home()).parent_path().parent_path() / "montaje" / "Datos").string() + "/";
    }
    WriteText(start.home() / "FondoFijoV.Ini", "[DIR]\r\nDatos=" + c.entry + "\r\n");
    std::string refusal;
    EXPECT_EQ(funds::RunMainWindow(refusal), 1);
    EXPECT_EQ(refusal.rfind("No se encontr\xF3 la carpeta de datos \xAB" + c.folder + "\xBB\r\n(FondoFijoV.Ini, [DIR] Datos=" +
                                c.entry + ")",
                            0),
              0u)
        << refusal;
    EXPECT_TRUE(start.steps().empty());
    EXPECT_FALSE(std::filesystem::exists(c.folder));
    EXPECT_FALSE(std::filesystem::exists(start.home() / "Datos"));
    start.End();
    if (&c == &cases[0]) {
      // The box the program shows, as main shows it.
      const std::filesystem::path shots = std::filesystem::path(FONDO_BINARY_DIR) / "screenshots";
      std::filesystem::create_directories(shots);
      QString said;
      testing_support::BoxDriver box([&](QWidget* shown) {
        said = testing_support::BoxText(shown);
        shown->grab().save(QString::fromStdString((shots / "shared_folder_missing.png").string()));
        testing_support::PressEsc(shown);
      });
      VMSGSTOP(kit::FromCp1252(refusal), QStringLiteral("Fondo Fijo"));
      EXPECT_TRUE(said.contains(QString::fromStdString(c.folder))) << said.toStdString();
    }
  }
  EXPECT_FALSE(std::filesystem::exists(root.path() / "montaje"));
}

}  // namespace
