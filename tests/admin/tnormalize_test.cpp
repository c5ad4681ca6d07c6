/*
 * Tests normalisation: each table whose structure differs from the dictionary in the drivers
 * folder is rebuilt through a temporary table, its records and memos are copied across, it is
 * reindexed, and then it replaces the old file. Every fixture case starts from InstallWithRecords,
 * which adds awkward Clientes records, and retry pauses are made instant. The cases cover widened
 * keys, which dictionary changes cause a rebuild, asking before data is lost, a table held by
 * another process, reindex failures, and the folder-wide mode of the installation window. A last
 * test kills a child process at each step and expects to find either the old table or the new one.
 */
#include "admin/tnormalize.h"

#include <signal.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QTimer>

#include <gtest/gtest.h>

#include "admin/install_tables.h"
#include "admin/normalize_table.h"
#include "admin/vdbfinstall.h"
#include "admin/vnetwork.h"
#include "admin_test_support.h"
#include "helpers/vindex.h"
#include "platform/dbf/field_codec.h"
#include "platform/dbf/table.h"
#include "screen/controls/tcheckbox.h"
#include "screen/controls/tlistbox.h"
#include "screen/data/mkreindex.h"
#include "support/cut_texts.h"
#include "support/killing_env.h"
#include "support/qt_application.h"

namespace {

using admin_testing::Boxes;
using admin_testing::ReadBytes;
using admin_testing::Rows;
using admin_testing::TagNames;
namespace fs = std::filesystem;

// Uses the widths from the settings, as the windows do, and fails the test unless the read is kOk.
admin::Dictionary ReadTestDictionary(const std::string& path) {
  admin::Dictionary dictionary;
  int bad_line = 0;
  EXPECT_EQ(admin::ReadDictionary(*os::Env::Default(), path, admin::WidthsFromSettings(), dictionary, bad_line),
            admin::DictionaryRead::kOk);
  return dictionary;
}

// Installs the test dictionary's tables and gives Clientes a key that is no number, with a memo,
// and a deleted record with an empty key and a memo.
void InstallWithRecords(const admin_testing::Home& home) {
  admin::InstallHooks hooks;
  // A silent log keeps installation output out of the test.
  hooks.log = [](std::string_view) {};
  ASSERT_TRUE(admin::InstallTables(ReadTestDictionary(home.Drivers() + "Instalar.Velko"), home.Data(),
                                   admin_testing::Declarations(false), os::Env::Default(), hooks)
                  .complete());
  std::unique_ptr<dbf::Table> clientes;
  ASSERT_TRUE(dbf::Table::Open(os::Env::Default(), home.Data() + "Clientes.dbf", {dbf::OpenMode::kExclusive, false},
                               clientes)
                  .ok());
  // Appends records 3 and 4 after the two installed ones: one has the non-numeric key A0012, the
  // other an empty key. Each gets a memo in field 2, and then record 4 is deleted.
  for (const char* key : {"A0012", ""}) {
    uint32_t number = 0;
    ASSERT_TRUE(clientes->AppendRecord(dbf::BlankRecord(clientes->header()), number).ok());
    ASSERT_TRUE(clientes->WriteField(number, 0, key).ok());
    ASSERT_TRUE(clientes->WriteMemo(number, 2, std::string("nota de ") + (*key ? key : "nadie")).ok());
  }
  ASSERT_TRUE(clientes->Delete(4).ok());
}

// Each record appears as its fields joined by '|', with '*' in front for a deleted one. In
// kNewClientes the numeric keys are refilled to 7 digits, while A0012 and the empty key stay as
// they were and the memos follow their records.
const std::vector<std::string> kOldClientes = {"00001|Mostrador|", "00002|Contado|", "A0012||nota de A0012",
                                               "*||nota de nadie"};
const std::vector<std::string> kNewClientes = {"0000001|Mostrador|", "0000002|Contado|", "A0012||nota de A0012",
                                               "*||nota de nadie"};

class TNormalizeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A no-op pause lets lock retries go on without waiting; TearDown puts the default back.
    admin::SetRetryPause([] {});
    InstallWithRecords(home_);
  }
  void TearDown() override { admin::SetRetryPause(nullptr); }
  // The window works through its entries and closes inside ShowModal, with no user involved.
  std::shared_ptr<TNormalize> RunUnattended() {
    auto window = std::make_shared<TNormalize>();
    window->set_auto_normalize(true);
    window->New();
    window->ShowModal();
    return window;
  }
  std::string Data(const std::string& name) const { return home_.Data() + name; }

  testing_support::QtApplication app_;
  admin_testing::Home home_;
};

TEST_F(TNormalizeTest, WidenedKeysAreRefilledAndRecordsMarksAndMemosTravel) {
  // A client key width of 7, against the 5 digits on disk, makes Clientes differ from the
  // dictionary.
  AppData().AddData("nClienteDigs", xbase::Value::Integer(7));
  // Kept so that Movs, which needs no change, can be shown to keep its index byte for byte.
  const std::string movs_index = ReadBytes(Data("Movs.cdx"));
  Boxes boxes;
  auto window = RunUnattended();
  EXPECT_TRUE(boxes.said.empty());
  EXPECT_EQ(Rows(Data("Clientes.dbf")), kNewClientes);
  EXPECT_EQ(TagNames(Data("Clientes.cdx")), (std::vector<std::string>{"CLAVE", "PAPELERA"}));
  // Unchanged tables are not reindexed.
  EXPECT_EQ(ReadBytes(Data("Movs.cdx")), movs_index);
  for (int i = 0; i < window->ItemCount(); ++i) EXPECT_FALSE(window->IsSelected(i)) << i;
  const std::string log = kit::ToCp1252(window->LogText());
  // The log reports one widened field and one value, A0012, that was left unfilled because it is
  // not a number, followed by the reindex.
  EXPECT_NE(log.find("Ananlizando Clientes, \nModificando, \nAnexando Informaci\xF3n,\nCampos Ampliados:          1\n"
                     "Campo CLAVE: 1 valores no num\xE9ricos sin rellenar\n\nFinalizado.\nCreando Indice.... Clientes.\n"
                     "Listo."),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Ananlizando Movs, \nNada que Modificar.\nListo."), std::string::npos) << log;
  // The temporary table is gone once the swap has succeeded.
  EXPECT_FALSE(fs::exists(Data("dbtemp.dbf")));
}

TEST_F(TNormalizeTest, DictionaryChangesAgainstTheTables) {
  struct Case {
    const char* what;
    const char* movs_section;  // replaces Movs's section of the dictionary
    bool remove_movs;
    bool rebuilt;
    const char* log;
  };
  // Renaming FOLIO to NUMERO at the same width, with the table name in lower case, needs no
  // rebuild. A missing table is created and then found to need nothing. Widening MONTO from 10 to
  // 12 forces a rebuild.
  const Case cases[] = {
      {"a renamed field of equal width", "{B+}\r\nmovs\r\nNUMERO C Z 0\r\nFECHA D 8 0\r\nMONTO N 10 2\r\n{B-}\r\n",
       false, false, "Ananlizando movs, \nNada que Modificar."},
      {"a missing table", "{B+}\r\nMovs\r\nFOLIO C Z 0\r\nFECHA D 8 0\r\nMONTO N 10 2\r\n{B-}\r\n", true, true,
       "Ananlizando Movs, \nCreando: Movs...\nNada que Modificar."},
      {"a wider amount", "{B+}\r\nMovs\r\nFOLIO C Z 0\r\nFECHA D 8 0\r\nMONTO N 12 2\r\n{B-}\r\n", false, true,
       "Modificando, \nAnexando Informaci\xF3n,\nFinalizado."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = admin_testing::DictionaryText();
    // Cuts the shared text at Movs's structure and puts the case's section in its place, so Movs
    // becomes the last table.
    text = text.substr(0, text.find("{B+}\r\nMovs")) + c.movs_section;
    admin_testing::WriteFile(home_.Drivers() + "Instalar.Velko", text);
    if (c.remove_movs) {
      fs::remove(Data("Movs.dbf"));
      fs::remove(Data("Movs.cdx"));
    }
    const std::string before = c.remove_movs ? "" : ReadBytes(Data("Movs.dbf"));
    auto window = std::make_shared<TNormalize>();
    window->set_auto_normalize(true);
    window->New();
    // Item 2 is the Movs entry, after Params and Clientes.
    auto* movs = window->Item(2);
    ASSERT_NE(movs, nullptr);
    // DoAction is called directly, outside a run, and reports Movs finished in every case.
    EXPECT_TRUE(window->DoAction(*movs));
    // A rebuild shows as a change in the table's bytes; for the missing table, any file at all
    // counts as a change.
    EXPECT_EQ(ReadBytes(Data("Movs.dbf")) != before, c.rebuilt);
    // In every case the index ends up holding exactly the FECHA tag.
    EXPECT_EQ(TagNames(Data("Movs.cdx")), std::vector<std::string>{"FECHA"});
    EXPECT_NE(kit::ToCp1252(window->LogText()).find(c.log), std::string::npos) << kit::ToCp1252(window->LogText());
    window->Close(true);
  }
}

TEST_F(TNormalizeTest, LossesAreAskedForAndUnattendedRunsKeepTheTable) {
  std::string text = admin_testing::DictionaryText();
  const size_t at = text.find("NOMBRE C 20 0");
  // 13 is the length of "NOMBRE C 20 0". Shrinking NOMBRE to 5 would cut both Mostrador and
  // Contado, so the table may only be replaced once the user agrees.
  text.replace(at, 13, "NOMBRE C 5 0");
  admin_testing::WriteFile(home_.Drivers() + "Instalar.Velko", text);
  const std::string before = ReadBytes(Data("Clientes.dbf"));
  {
    // An unattended run never accepts a loss: the table stays byte for byte, and Clientes stays
    // selected for a later attempt.
    auto window = RunUnattended();
    EXPECT_EQ(ReadBytes(Data("Clientes.dbf")), before);
    EXPECT_TRUE(window->IsSelected(1));
  }
  auto window = std::make_shared<TNormalize>();
  {
    // Every box is answered No. The second message is the loss question, and it names the 2 values
    // that would be cut.
    Boxes boxes(QStringLiteral("&No"));
    window->New();
    window->SetIndexFromDBF("clientes");
    // Queued so that the click runs inside ShowModal's event loop.
    QTimer::singleShot(0, [window] {
      window->btnReindexClick();
      window->Close(true);
    });
    window->ShowModal();
    ASSERT_EQ(boxes.said.size(), 2u);
    EXPECT_EQ(boxes.said[1], "La tabla Clientes ser\xE1 reemplazada por su nueva estructura.\n"
                             "Campo NOMBRE: 2 valores recortados\n\xBF" "Desea continuar?");
  }
  EXPECT_EQ(ReadBytes(Data("Clientes.dbf")), before);
  EXPECT_TRUE(window->IsSelected(1));
  EXPECT_FALSE(fs::exists(Data("dbtemp.dbf")));
}

TEST_F(TNormalizeTest, TableAnotherProcessHoldsStaysSelected) {
  AppData().AddData("nClienteDigs", xbase::Value::Integer(7));
  const std::string before = ReadBytes(Data("Clientes.dbf"));
  // While another process holds Clientes.dbf, the table stays unchanged and selected, Movs still
  // finishes, and one box asks the user to try later.
  admin_testing::ChildHolder holder(Data("Clientes.dbf"));
  Boxes boxes;
  auto window = RunUnattended();
  EXPECT_EQ(ReadBytes(Data("Clientes.dbf")), before);
  EXPECT_TRUE(window->IsSelected(1));
  EXPECT_FALSE(window->IsSelected(2));
  ASSERT_EQ(boxes.said.size(), 1u);
  EXPECT_EQ(boxes.said[0], "No se puede usar el Archivo de Datos:\nClientes\nIntentelo mas Tarde.");
}

TEST_F(TNormalizeTest, ReindexFailureIsReportedAndTheNextTableGoesOn) {
  // With bad_key set, building Clientes's Clave index fails. The error is shown once, without the
  // call levels, and Clientes stays selected. Movimientos, whose index was removed, still gets its
  // FECHA tag.
  admin_testing::Stand().bad_key = true;
  fs::remove(Data("Movs.cdx"));
  Boxes boxes;
  auto window = std::make_shared<TFrmReindex>();
  window->New();
  EXPECT_EQ(window->caption(), QStringLiteral("Reindexar Datos..."));
  window->btnTodosClick();
  window->btnReindexClick();
  EXPECT_TRUE(window->IsSelected(0));
  EXPECT_FALSE(window->IsSelected(1));
  EXPECT_EQ(TagNames(Data("Movs.cdx")), std::vector<std::string>{"FECHA"});
  ASSERT_EQ(boxes.said.size(), 1u);
  EXPECT_EQ(boxes.said[0].substr(0, 23), "Se Registr\xF3 un Error: \n");
  EXPECT_NE(boxes.said[0].find("Reportelo a su Administrador de Sistema.\nProceso Abortado."), std::string::npos);
  EXPECT_EQ(boxes.said[0].find("stack"), std::string::npos) << "the call levels go to the debug output only";
  const std::string log = kit::ToCp1252(window->LogText());
  EXPECT_NE(log.find(">Creando Indice.... Clientes.\nNo se pudo crear el \xEDndice Clave de Clientes"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Creando Indice.... Movimientos.\n"), std::string::npos);
  window->Close(true);
}

// Both windows must show every text uncut; their pictures are saved under the build's screenshots
// folder.
TEST_F(TNormalizeTest, ShowsItsWindows) {
  fs::create_directories(FONDO_BINARY_DIR "/screenshots");
  Boxes boxes;
  auto normalize = std::make_shared<TNormalize>();
  normalize->New();
  normalize->SetIndexFromDBF("Clientes");
  normalize->Show();
  EXPECT_EQ(testing_support::CutTexts(normalize->widget()), std::vector<std::string>());
  EXPECT_TRUE(normalize->widget()->grab().save(FONDO_BINARY_DIR "/screenshots/tnormalize.png"));
  normalize->Close(true);
  auto reindex = std::make_shared<TFrmReindex>();
  reindex->New();
  reindex->Show();
  EXPECT_EQ(testing_support::CutTexts(reindex->widget()), std::vector<std::string>());
  EXPECT_TRUE(reindex->widget()->grab().save(FONDO_BINARY_DIR "/screenshots/tfrmreindex.png"));
  reindex->Close(true);
}

// Mode 2 of the installation window normalises every table of its folder without refilling keys,
// converting the text of the DOS edition once, as it is copied, and rebuilds every index.
TEST_F(TNormalizeTest, InstallationWindowNormalisesTheFolder) {
  std::string text = admin_testing::DictionaryText();
  // Widening NOMBRE to 30 makes Clientes differ and loses nothing. The 7-digit key setting is set
  // as well, yet 00001 must stay as it is, because this mode does not refill keys.
  text.replace(text.find("NOMBRE C 20 0"), 13, "NOMBRE C 30 0");
  admin_testing::WriteFile(home_.Drivers() + "Instalar.Velko", text);
  AppData().AddData("nClienteDigs", xbase::Value::Integer(7));
  const auto old_files = admin_testing::Snapshot(home_.Data());
  struct Case {
    bool dos;
    const char* nombre;
  };
  // The same byte goes into NOMBRE in both passes. With the DOS box checked it is converted once
  // as the record is copied; otherwise it is kept as it is.
  for (const Case& c : {Case{false, "Ni\xA4o"}, Case{true, "Ni\xF1o"}}) {
    SCOPED_TRACE(c.dos);
    // Each pass first puts back the files as they were installed.
    for (const auto& [name, bytes] : old_files) admin_testing::WriteFile(Data(name), bytes);
    {
      std::unique_ptr<dbf::Table> clientes;
      ASSERT_TRUE(
          dbf::Table::Open(os::Env::Default(), Data("Clientes.dbf"), {dbf::OpenMode::kExclusive, false}, clientes).ok());
      // Field 1 is NOMBRE, and record 3 is the A0012 record.
      ASSERT_TRUE(clientes->WriteField(3, 1, "Ni\xA4o").ok());
    }
    // Every box is answered Si, which accepts the replacement.
    Boxes boxes(QStringLiteral("&Si"));
    auto window = VDBFInstall::Make(2);
    window->New();
    window->oCheckbox1->SetChecked(c.dos);
    QTimer::singleShot(0, [window] {
      window->Button1Click();
      window->Close(true);
    });
    window->ShowModal();
    // Only the replacement question and the closing notice appear; no loss is named, because the
    // field only grows.
    EXPECT_EQ(boxes.said, (std::vector<std::string>{
                              "La tabla Clientes ser\xE1 reemplazada por su nueva estructura.\n\xBF" "Desea continuar?",
                              "Normalizaci\xF3n de Datos Finalizada."}));
    const std::vector<std::string> rows = Rows(Data("Clientes.dbf"));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], "00001|Mostrador|");
    EXPECT_EQ(rows[2], std::string("A0012|") + c.nombre + "|nota de A0012");
    EXPECT_EQ(rows[3], "*||nota de nadie");
    EXPECT_EQ(TagNames(Data("Clientes.cdx")), (std::vector<std::string>{"CLAVE", "PAPELERA"}));
    const std::string log = kit::ToCp1252(window->LogText());
    EXPECT_NE(log.find("\nAnalizando: Clientes.\nModificando... \nAnexando Informaci\xF3n....\n"
                       "Modificaci\xF3n Finalizada.\nAnalizando: Movs.\nNada que Modificar.\n"
                       "Creando Indices.... \nCreando Indice.... Clientes.\nCreando Indice.... Movimientos."),
              std::string::npos)
        << log;
  }
}

// A child killed at each kind of write, flush, rename and removal, in each phase (the cut points),
// of the normalisation of a table with memos, deleted records and a widened key leaves the old
// table or the finished one.
TEST(NormalizeCrashTest, EveryInterruptionLeavesTheOldTableOrTheNew) {
  admin_testing::Home home;
  InstallWithRecords(home);
  ASSERT_EQ(Rows(home.Data() + "Clientes.dbf"), kOldClientes);
  AppData().AddData("nClienteDigs", xbase::Value::Integer(7));
  const admin::Dictionary dictionary = ReadTestDictionary(home.Drivers() + "Instalar.Velko");
  const admin::DictionaryTable& clientes = *dictionary.Find("Clientes");
  const auto old_files = admin_testing::Snapshot(home.Data());
  // Normalises Clientes alone through the given environment. The swap is always confirmed, and the
  // reindex hook rebuilds the Clave and Papelera tags from the first declaration.
  auto normalize = [&](os::Env* env) {
    auto source = std::make_shared<TCdxDataSource>(home.Data(), env);
    admin::NormalizeHooks hooks;
    hooks.log = [](std::string_view) {};
    hooks.reindex = [&] {
      const xbase::Value declarations = admin_testing::Declarations(false);
      MKREINDEX(static_cast<vIndex&>(declarations.array()[0].object()), source);
    };
    hooks.confirm_swap = [](const std::string&) { return true; };
    hooks.tags = {"Clave", "Papelera"};
    return admin::NormalizeTable(clientes, {}, home.Data(), env, {}, "Clientes", hooks);
  };

  // KillAtEveryStep is given the folder's snapshot and runs normalize through a killing
  // environment. After each interruption, the check accepts only the old rows or the new ones, and
  // then completes the job in this process.
  const int finished_at = admin_testing::KillAtEveryStep(
      home.Data(), old_files, [&](os::Env* env) { return normalize(env) == admin::NormalizeResult::kDone; },
      [&] {
        const std::vector<std::string> rows = Rows(home.Data() + "Clientes.dbf");
        EXPECT_TRUE(rows == kOldClientes || rows == kNewClientes);
        // The rerun has to finish from whatever state the kill left, ending with the new rows and
        // both tags.
        ASSERT_EQ(normalize(os::Env::Default()), admin::NormalizeResult::kDone);
        EXPECT_EQ(Rows(home.Data() + "Clientes.dbf"), kNewClientes);
        EXPECT_EQ(TagNames(home.Data() + "Clientes.cdx"), (std::vector<std::string>{"CLAVE", "PAPELERA"}));
      });
  EXPECT_GT(finished_at, 10);
}

}  // namespace
