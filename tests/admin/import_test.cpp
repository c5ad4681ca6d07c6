/*
 * Tests the import of tables from a source folder into the installed data folder, through the
 * mode-3 VDBFInstall window and directly through admin::ImportTable. The fixture installs the
 * dictionary's tables into a fresh home and writes a source Clientes with a wider NOMBRE, an extra
 * field, a memo and one deleted record. Each window run posts its click on the event loop before
 * ShowModal and is checked by its rows, index tags, log and message boxes. Env wrappers stand in
 * for a full disk and for another station's exclusive open. Child processes killed at each step
 * check that a cut import leaves either the old table or the new one.
 */
#include "admin/import_table.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QTimer>

#include <gtest/gtest.h>

#include "admin/install_tables.h"
#include "admin/table_rebuild.h"
#include "admin/vdbfinstall.h"
#include "admin/vnetwork.h"
#include "admin_test_support.h"
#include "helpers/vindex.h"
#include "platform/dbf/field_codec.h"
#include "platform/dbf/table.h"
#include "screen/controls/tcheckbox.h"
#include "screen/controls/tglassbtn.h"
#include "screen/data/mkreindex.h"
#include "support/qt_application.h"

namespace {

using admin_testing::Boxes;
using admin_testing::ReadBytes;
using admin_testing::Rows;
using admin_testing::Snapshot;
using admin_testing::TagNames;
namespace fs = std::filesystem;
using dbf::FieldType;

using admin_testing::kSeeded;
// What the source's Clientes brings: NOMBRE cut to the target's 20, EXTRA left behind, the
// deleted record with its mark and memo.
const std::vector<std::string> kImported = {"00007|Proveedor Norte Sur|nota 7", "*00008|Borrado|nota 8"};

// Values are paired with fields by position, so a row may carry fewer values than the table has
// fields and the rest stay blank.
struct SourceRow {
  std::vector<std::string> values;  // in field order; memo fields' texts included
  bool deleted = false;
};

// Creates a table with these fields and records (memos written, deleted ones marked).
void MakeTable(const std::string& path, const std::vector<dbf::FieldSpec>& fields, const std::vector<SourceRow>& rows) {
  // The table is created, then reopened exclusively to be filled. A memo goes through WriteMemo;
  // any other field is set by reading the whole record, changing that field's bytes and writing
  // the record back, so each plain value costs one read and one write.
  ASSERT_TRUE(dbf::Table::Create(os::Env::Default(), path, fields).ok()) << path;
  std::unique_ptr<dbf::Table> table;
  ASSERT_TRUE(dbf::Table::Open(os::Env::Default(), path, {dbf::OpenMode::kExclusive, false}, table).ok());
  for (const SourceRow& row : rows) {
    uint32_t number = 0;
    // AppendRecord puts the new record's number in number, and every later write to this row uses
    // it.
    ASSERT_TRUE(table->AppendRecord(dbf::BlankRecord(table->header()), number).ok());
    for (size_t i = 0; i < row.values.size(); ++i) {
      if (table->fields()[i].type == FieldType::kMemo) {
        ASSERT_TRUE(table->WriteMemo(number, i, row.values[i]).ok());
      } else {
        std::string record;
        ASSERT_TRUE(table->ReadRecord(number, record).ok());
        if (table->fields()[i].type == FieldType::kNumeric) {
          // Numeric values are given as text and parsed with std::stod, so each one must be a
          // number. WriteNumber lays it out in the field's width and decimals, as the expected
          // Compras rows show ("115.00" right-aligned in 12).
          ASSERT_TRUE(dbf::WriteNumber(table->fields()[i], record, std::stod(row.values[i])).ok());
        } else {
          dbf::PutFieldBytes(table->fields()[i], record, row.values[i]);
        }
        ASSERT_TRUE(table->WriteRecord(number, record).ok());
      }
    }
    // The deleted mark comes after the values are written, so a deleted row still carries its
    // memo, as "*00008|Borrado|nota 8" expects.
    if (row.deleted) {
      ASSERT_TRUE(table->Delete(number).ok());
    }
  }
}

// Reads the dictionary from the drivers folder and installs its tables into the data folder with a
// silent log. An ASSERT here records a fatal failure and returns from this helper only.
void Install(const admin_testing::Home& home) {
  admin::Dictionary dictionary;
  int bad_line = 0;
  ASSERT_EQ(admin::ReadDictionary(*os::Env::Default(), home.Drivers() + "Instalar.Velko", {}, dictionary, bad_line),
            admin::DictionaryRead::kOk);
  admin::InstallHooks hooks;
  hooks.log = [](std::string_view) {};
  ASSERT_TRUE(admin::InstallTables(dictionary, home.Data(), admin_testing::Declarations(false), os::Env::Default(), hooks)
                  .complete());
}

// app_ is declared before home_, so the Qt application is built first and destroyed last.
class ImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty retry pause lets retried opens go on without waiting. TearDown passes nullptr so
    // the empty pause is cleared after each test.
    admin::SetRetryPause([] {});
    fs::create_directory(home_.folder.path() / "Origen");
    Install(home_);
    // The source NOMBRE is 30 wide against the target's 20, and its 24-character value is cut to
    // "Proveedor Norte Sur", which the log counts as 1 value cut. EXTRA has no target field.
    MakeTable(Source("Clientes.dbf"),
              {{"CLAVE", FieldType::kCharacter, 5, 0},
               {"NOMBRE", FieldType::kCharacter, 30, 0},
               {"EXTRA", FieldType::kCharacter, 4, 0},
               {"NOTAS", FieldType::kMemo, 10, 0}},
              {{{"00007", "Proveedor Norte Sur Este", "x", "nota 7"}}, {{"00008", "Borrado", "", "nota 8"}, true}});
  }
  void TearDown() override { admin::SetRetryPause(nullptr); }

  // Shows the window of mode 3 with that folder and boxes ticked, and clicks its action.
  std::shared_ptr<VDBFInstall> Run(const std::string& folder, bool replace, bool dos = false,
                                   const std::function<void(VDBFInstall&)>& prepare = {}) {
    // ShowModal runs its own event loop and returns only when the window closes, so the click and
    // the close are posted on a zero timer first. Button1Click runs the whole import inside that
    // loop, and the window is returned so its log can be read.
    auto window = VDBFInstall::Make(3);
    window->New();
    window->SetFolder(kit::FromCp1252(folder));
    // oZap chooses replacing over joining. oCheckbox1 is the DOS edition box ticked by the DOS
    // test.
    window->oZap->SetChecked(replace);
    window->oCheckbox1->SetChecked(dos);
    // prepare runs after the boxes are set and before the click, so a test can replace events such
    // as OnProcess.
    if (prepare) prepare(*window);
    QTimer::singleShot(0, [window] {
      window->Button1Click();
      window->Close(true);
    });
    window->ShowModal();
    return window;
  }
  std::string Data(const std::string& name) const { return home_.Data() + name; }
  // Ends in a slash, so Source can append a file name directly.
  std::string SourceFolder() const { return (home_.folder.path() / "Origen").string() + "/"; }
  std::string Source(const std::string& name) const { return SourceFolder() + name; }

  testing_support::QtApplication app_;
  admin_testing::Home home_;
};

TEST_F(ImportTest, SourceRecordsJoinOrReplaceTheTargetsAndIndexesAreRebuilt) {
  struct Case {
    bool replace;
    std::vector<std::string> clientes;
    const char* log;
  };
  // Joining appends the imported rows after the installation's seeded rows. Replacing leaves only
  // the imported ones.
  std::vector<std::string> joined = kSeeded;
  joined.insert(joined.end(), kImported.begin(), kImported.end());
  // Each expected log is searched for as a part of the whole log. The join case follows the run
  // across Params, Clientes and Movs through to the index rebuild; the replace case checks that
  // existing data is removed before the append.
  const Case cases[] = {
      {false, joined,
       "\nPreparando Informaci\xF3n... \n Analizando: Params...\n  Anexando Informaci\xF3n....\n    No Existe Or\xEDgen...."
       "\n Analizando: Clientes...\n  Anexando Informaci\xF3n....\n    Campo NOMBRE: 1 valores recortados\n Anexo Finalizado."
       "\n Analizando: Movs...\n  Anexando Informaci\xF3n....\n    No Existe Or\xEDgen....\nCreando Indices.... "
       "\nCreando Indice.... Clientes.\n Proceso finalizado. "},
      {true, kImported,
       "\n Analizando: Clientes...\n  Eliminando Informaci\xF3n Existente....\n  Anexando Informaci\xF3n....\n"},
  };
  const auto installed = Snapshot(home_.Data());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.replace);
    // Each case starts again from the installed files, so the first case's import does not feed
    // the second.
    admin_testing::Restore(home_.Data(), installed);
    Boxes boxes;
    // The folder as a user may write it: backslashes, a dot, another case.
    std::string folder = home_.folder.path().string() + "\\ORIGEN\\.\\";
    auto window = Run(folder, c.replace);
    // Boxes records the message boxes shown while it lives, and only the finish message may
    // appear.
    EXPECT_EQ(boxes.said, std::vector<std::string>{"Importaci\xF3n de Datos Finalizada."});
    EXPECT_EQ(Rows(Data("Clientes.dbf")), c.clientes);
    // After the records change, the Clientes index must be rebuilt with exactly its two tags.
    EXPECT_EQ(TagNames(Data("Clientes.cdx")), (std::vector<std::string>{"CLAVE", "PAPELERA"}));
    // A target without a source stays as it was, byte for byte, index included.
    EXPECT_EQ(ReadBytes(Data("Movs.dbf")), installed.at("Movs.dbf"));
    EXPECT_EQ(ReadBytes(Data("Movs.cdx")), installed.at("Movs.cdx"));
    // The temporary table used by the import must be gone once the run ends.
    EXPECT_FALSE(fs::exists(Data("dbtemp.dbf")));
    // The log is turned back into code page 1252 bytes so it can be compared with the escaped
    // literals.
    const std::string log = kit::ToCp1252(window->LogText());
    EXPECT_NE(log.find(c.log), std::string::npos) << log;
    EXPECT_EQ(window->oButton2->text(), QStringLiteral("Cerrar"));
  }
  // The source keeps both of its records because the import only reads it.
  EXPECT_EQ(Rows(Source("Clientes.dbf")).size(), 2u);
}

TEST_F(ImportTest, BadInputSaysWhyAndLosesNothing) {
  struct Case {
    const char* what;
    std::function<void()> prepare;
    std::string folder;
    std::vector<std::string> said;
  };
  const std::string source = SourceFolder();
  const std::string missing = home_.folder.path().string() + "/NoHay/";
  // The string is split after \xF1 because a hex escape takes every hex digit that follows, and
  // "ada" would otherwise join the escape. The same message is expected for a file that is no
  // table and for one cut short by 40 bytes.
  const std::string damaged = "La Importaci\xF3n no se complet\xF3:\nClientes: el or\xEDgen no se puede leer (da\xF1" "ada)";
  const Case cases[] = {
      {"no dictionary", [&] { fs::remove(home_.Drivers() + "Instalar.Velko"); }, source,
       {"Error de Sistema\nArchivo de Estructuras no Existe."}},
      {"the data folder itself, written otherwise", [] {}, home_.folder.path().string() + "\\datos\\.\\",
       {"No se puede Importar desde \xE9ste Or\xEDgen"}},
      {"a source folder that does not exist", [] {}, missing,
       {"El Directorio de Or\xEDgen no Existe:\n" + missing}},
      {"a source table that is no table", [&] { admin_testing::WriteFile(Source("Clientes.dbf"), "no es una tabla"); },
       source, {damaged}},
      {"a source table cut short",
       [&] {
         const std::string bytes = ReadBytes(Source("Clientes.dbf"));
         admin_testing::WriteFile(Source("Clientes.dbf"), bytes.substr(0, bytes.size() - 40));
       },
       source, {damaged}},
  };
  // The data folder, the dictionary and the source folder are captured once. The dictionary and
  // the source are written back before each case because some cases remove or overwrite them.
  const auto installed = Snapshot(home_.Data());
  const auto dictionary = ReadBytes(home_.Drivers() + "Instalar.Velko");
  const auto sources = Snapshot(SourceFolder());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    admin_testing::WriteFile(home_.Drivers() + "Instalar.Velko", dictionary);
    admin_testing::Restore(SourceFolder(), sources);
    c.prepare();
    Boxes boxes;
    // Every case ticks replace, the path that deletes existing data, so an unchanged data folder
    // shows that nothing was lost.
    Run(c.folder, true);
    EXPECT_EQ(boxes.said, c.said);
    EXPECT_EQ(Snapshot(home_.Data()), installed);
  }
}

TEST_F(ImportTest, TargetAnotherProcessHoldsIsLeftAndReported) {
  const auto installed = Snapshot(home_.Data());
  // ChildHolder keeps Clientes.dbf open from another process, so the exclusive open that replacing
  // needs cannot be had. Two boxes follow, the busy-file one and then the summary, and the folder
  // stays as installed.
  admin_testing::ChildHolder holder(Data("Clientes.dbf"));
  Boxes boxes;
  Run(SourceFolder(), true);
  EXPECT_EQ(boxes.said, (std::vector<std::string>{
                            "No se puede usar el Archivo de Datos:\nClientes\nIntentelo mas Tarde.",
                            "La Importaci\xF3n no se complet\xF3:\nClientes: no se pudo abrir en exclusiva"}));
  EXPECT_EQ(Snapshot(home_.Data()), installed);
}

// The DOS edition: files and fields of the source renamed first, the source's texts converted
// from code page 850 (the target's own records untouched), and the fix-ups of the imported
// receivables and purchases.
TEST_F(ImportTest, DosEditionIsRenamedConvertedAndFixedUp) {
  std::string text = admin_testing::DictionaryText();
  // header_end is the offset just past the first CRLF, so the rename sections go right after the
  // dictionary's first line.
  const size_t header_end = text.find("\r\n") + 2;
  // The {R+} block pairs old and new file names and the {RF+} block names a table with old-new
  // field pairs, as the expected log lines show. The appended {C+} blocks declare Concepto,
  // CuenxCob and Compras so that the installation creates them.
  text.insert(header_end, "{R+}\r\nCLIENTE.DBF-Clientes.dbf\r\nCLIENTE.FPT-Clientes.fpt\r\n{R-}\r\n"
                          "{RF+}\r\nClientes\r\nNOMB-NOMBRE\r\n{RF-}\r\n");
  text += "{C+}\r\n{B+}\r\nConcepto\r\nTIPO C 1 0\r\nCLAVE C 3 0\r\nMOVTO C 1 0\r\n{B-}\r\n"
          "{C+}\r\n{B+}\r\nCuenxCob\r\nCONCEPTO C 3 0\r\nMOVTO C 1 0\r\n{B-}\r\n"
          "{C+}\r\n{B+}\r\nCompras\r\nTOTAL N 12 2\r\nSUBTOTAL N 12 2\r\nSUBTNETO N 12 2\r\nIVA N 12 2\r\n{B-}\r\n";
  admin_testing::WriteFile(home_.Drivers() + "Instalar.Velko", text);
  // Both folders are emptied and the tables installed again from the extended dictionary.
  for (const auto& entry : fs::directory_iterator(home_.Data())) fs::remove(entry.path());
  for (const auto& entry : fs::directory_iterator(SourceFolder())) fs::remove(entry.path());
  Install(home_);
  {
    std::unique_ptr<dbf::Table> clientes;
    ASSERT_TRUE(
        dbf::Table::Open(os::Env::Default(), Data("Clientes.dbf"), {dbf::OpenMode::kExclusive, false}, clientes).ok());
    // This byte is written into record 00002's name in the target, as the expected rows show. It
    // must stay as written, while the same byte coming from the source is converted.
    ASSERT_TRUE(clientes->WriteField(2, 1, "Ni\xA4o").ok());
  }
  fs::remove(Data("Concepto.dbf"));
  MakeTable(Data("Concepto.dbf"),
            {{"TIPO", FieldType::kCharacter, 1, 0}, {"CLAVE", FieldType::kCharacter, 3, 0}, {"MOVTO", FieldType::kCharacter, 1, 0}},
            {{{"C", "A01", "X"}, true}, {{"C", "A01", "E"}}, {{"C", "A02", "S"}}, {{"C", "A01", "Z"}}});
  fs::remove(Data("CuenxCob.dbf"));
  MakeTable(Data("CuenxCob.dbf"), {{"CONCEPTO", FieldType::kCharacter, 3, 0}, {"MOVTO", FieldType::kCharacter, 1, 0}},
            {{{"A01", ""}}});
  fs::remove(Data("Compras.dbf"));
  const std::vector<dbf::FieldSpec> compras = {{"TOTAL", FieldType::kNumeric, 12, 2},
                                               {"SUBTOTAL", FieldType::kNumeric, 12, 2},
                                               {"SUBTNETO", FieldType::kNumeric, 12, 2},
                                               {"IVA", FieldType::kNumeric, 12, 2}};
  // The target's own Compras row carries only TOTAL 115, and the fix-up leaves its other numbers
  // blank.
  MakeTable(Data("Compras.dbf"), compras, {{{"115"}}});

  // The source table has the old file name and the old field name NOMB. Both are renamed before
  // the append, and its name and memo are converted on the way in.
  MakeTable(Source("CLIENTE.DBF"),
            {{"CLAVE", FieldType::kCharacter, 5, 0}, {"NOMB", FieldType::kCharacter, 20, 0}, {"NOTAS", FieldType::kMemo, 10, 0}},
            {{{"00009", "Ni\xA4o", "se\xA4or"}}});
  MakeTable(Source("CuenxCob.dbf"), {{"CONCEPTO", FieldType::kCharacter, 3, 0}, {"MOVTO", FieldType::kCharacter, 1, 0}},
            {{{"A01", ""}}, {{"A02", ""}}, {{"B07", ""}}});
  // The imported totals are split by dividing by 1.15. For 230 that gives 200 and 30. For 100 it
  // gives 86.956..., stored as 86.96, and the remainder 13.04.
  MakeTable(Source("Compras.dbf"), compras, {{{"230"}}, {{"100"}}});

  bool processed = false;
  Boxes boxes;
  // OnProcess is replaced by a native block that only notes that it was called, so the test can
  // see that the hook ran.
  auto window = Run(SourceFolder(), false, true, [&](VDBFInstall& window) {
    window.SetEvent("OnProcess", kit::Handler::Block(xbase::Value::FromBlock(xbase::MakeNativeBlock(
                                     [&](std::span<const xbase::Value>) {
                                       processed = true;
                                       return xbase::Value();
                                     }))));
  });
  EXPECT_EQ(boxes.said, std::vector<std::string>{"Importaci\xF3n de Datos Finalizada."});
  EXPECT_TRUE(processed);
  EXPECT_EQ(Rows(Data("Clientes.dbf")),
            (std::vector<std::string>{"00001|Mostrador|", "00002|Ni\xA4o|", "00009|Ni\xF1o|se\xF1or"}));
  EXPECT_EQ(Rows(Data("CuenxCob.dbf")), (std::vector<std::string>{"A01||", "A01|E|", "A02|S|", "B07||"}));
  // Numbers as stored, right-aligned in 12.
  auto n = [](std::string value) { return std::string(12 - value.size(), ' ') + value + "|"; };
  EXPECT_EQ(Rows(Data("Compras.dbf")),
            (std::vector<std::string>{n("115.00") + "|||", n("230.00") + n("200.00") + n("200.00") + n("30.00"),
                                      n("100.00") + n("86.96") + n("86.96") + n("13.04")}));
  // After the run the source folder holds Clientes.dbf, so the file rename happens in the source
  // folder itself.
  EXPECT_TRUE(fs::exists(Source("Clientes.dbf")));
  const std::string log = kit::ToCp1252(window->LogText());
  // "NOMBNOMBRE" is the old and the new field name logged side by side.
  EXPECT_NE(log.find("\nPreparando Informaci\xF3n... \n  Renombrando Archivo...\n  listo.\n  Renombrando Campos DOS..."
                     "\n    NOMBNOMBRE\n  listo.\n Analizando: Params..."),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("\n Analizando: Clientes...\n  Anexando Informaci\xF3n....\n       Convirtiendo a Ansi....\n\n"
                     " Anexo Finalizado."),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("\n Aplicando Movimientos en Cuentas por Cobrar... \n\n Actualizando Compras... \n\n"
                     " Aplicando Utilidades y Comisiones a Facturas... "),
            std::string::npos)
      << log;
}

// A disk that is full: told before the copy by the free space, or found by a write of the
// temporary table. Either drops the temporary table and leaves the target as it was.
class FullDiskEnv : public os::EnvWrapper {
 public:
  // says_full chooses how the disk shows itself full: either the free space reads 100 bytes, or
  // writes to the temporary table fail.
  FullDiskEnv(bool says_full) : os::EnvWrapper(os::Env::Default()), says_full_(says_full) {}
  os::Status GetDiskSpace(const std::string& path, os::DiskSpace& space) override {
    // The real status is kept and only the reported free space is replaced, so the check made
    // before copying sees too little room.
    const os::Status status = EnvWrapper::GetDiskSpace(path, space);
    if (says_full_) space.free_bytes = 100;
    return status;
  }
  os::Status OpenFile(const std::string& path, const os::OpenOptions& options, std::unique_ptr<os::File>& file) override {
    const os::Status status = EnvWrapper::OpenFile(path, options, file);
    // Only files whose path contains "dbtemp" are wrapped, so the source and the target open and
    // write normally.
    if (status.ok() && !says_full_ && path.find("dbtemp") != std::string::npos) file = std::make_unique<FullFile>(std::move(file));
    return status;
  }

 private:
  class FullFile : public os::FileWrapper {
   public:
    using FileWrapper::FileWrapper;
    os::Status WriteAt(uint64_t offset, std::span<const std::byte> data) override {
      // The write at offset 0 goes through so the temporary table can begin. Any write further in
      // fails with kNoSpace.
      if (offset > 0) return os::Status::Error(os::ErrorKind::kNoSpace, 28, path(), "write");
      return FileWrapper::WriteAt(offset, data);
    }
  };
  bool says_full_;
};

TEST_F(ImportTest, FullDiskLeavesTheTargetAsItWas) {
  const auto installed = Snapshot(home_.Data());
  for (bool says_full : {true, false}) {
    SCOPED_TRACE(says_full);
    FullDiskEnv env(says_full);
    std::string log;
    admin::ImportHooks hooks;
    hooks.log = [&](std::string_view text) { log += text; };
    // ImportTable is called directly with empty options, which means joining. Both kinds of full
    // disk must give kFailed with the reason "disco lleno", log it under the table name, and leave
    // every data file as installed.
    const admin::ImportOutcome outcome = admin::ImportTable("Clientes", SourceFolder(), home_.Data(), &env, {}, hooks);
    EXPECT_EQ(outcome.result, admin::ImportOutcome::Result::kFailed);
    EXPECT_EQ(outcome.reason, "disco lleno");
    EXPECT_NE(log.find("\r\n  Clientes: disco lleno."), std::string::npos) << log;
    EXPECT_EQ(Snapshot(home_.Data()), installed);
  }
}

TEST_F(ImportTest, ShowsItsWindow) {
  Boxes boxes;
  auto window = VDBFInstall::Make(3);
  window->New();
  EXPECT_EQ(window->caption(), QStringLiteral("Importaci\u00F3n de Datos"));
  window->Log("\r\nPreparando Informaci\xF3n... \r\n Analizando: Clientes...\r\n  Anexando Informaci\xF3n....");
  fs::create_directories(FONDO_BINARY_DIR "/screenshots");
  EXPECT_TRUE(window->widget()->grab().save(FONDO_BINARY_DIR "/screenshots/vdbfinstall_import.png"));
  window->Close(true);
}

// Another station that opens a table of the data folder exclusively (and so clears the folder
// of rebuild leftovers) at the n-th open or rename the import makes.
class CleaningStationEnv : public os::EnvWrapper {
 public:
  // clean_at counts calls to OpenFile and RenameFile together. At that call the station opens
  // other_table exclusively and closes it again before the call is passed on.
  CleaningStationEnv(int clean_at, std::string other_table)
      : EnvWrapper(os::Env::Default()), clean_at_(clean_at), other_table_(std::move(other_table)) {}
  os::Status OpenFile(const std::string& path, const os::OpenOptions& options,
                      std::unique_ptr<os::File>& file) override {
    Step();
    return EnvWrapper::OpenFile(path, options, file);
  }
  os::Status RenameFile(const std::string& from, const std::string& to) override {
    Step();
    return EnvWrapper::RenameFile(from, to);
  }
  int calls() const { return calls_; }

 private:
  void Step() {
    // Only the clean_at-th call fires, so each env fires the station at most once.
    if (++calls_ != clean_at_) return;
    std::unique_ptr<dbf::Table> other;
    // The open goes through target() rather than through this env, so it adds nothing to the
    // count. The table is closed as soon as other goes out of scope.
    EXPECT_TRUE(dbf::Table::Open(target(), other_table_, {dbf::OpenMode::kExclusive, false}, other).ok());
  }
  int clean_at_;
  std::string other_table_;
  int calls_ = 0;
};

// The clean-up of another station's exclusive open, at any moment of an import, takes nothing the
// import still needs: every run swaps its table in whole.
TEST_F(ImportTest, AnotherStationsCleanUpDuringTheImportTakesNothing) {
  admin::RegisterRebuildLeftovers();
  admin::ImportOptions options;
  options.replace = true;
  // clean_at climbs from 1, each time with a fresh env. The loop stops after a run that made fewer
  // calls than clean_at. For example, an import making 12 calls is hit at each call from 1 to 12
  // and ends the loop at 13. Because replace is on, every run must leave exactly kImported.
  for (int clean_at = 1;; ++clean_at) {
    SCOPED_TRACE(clean_at);
    CleaningStationEnv env(clean_at, Data("Movs.dbf"));
    std::string log;
    admin::ImportHooks hooks;
    hooks.log = [&](std::string_view text) { log += text; };
    const admin::ImportOutcome outcome =
        admin::ImportTable("Clientes", SourceFolder(), home_.Data(), &env, options, hooks);
    ASSERT_EQ(outcome.result, admin::ImportOutcome::Result::kImported) << outcome.reason << log;
    EXPECT_EQ(Rows(Data("Clientes.dbf")), kImported);
    if (env.calls() < clean_at) break;
  }
}

// A child killed at each kind of write, flush, rename and removal, in each phase (the cut points),
// of an import that replaces a table with memos and deleted records leaves the old table or the
// finished one; the next run finishes.
TEST(ImportCrashTest, EveryInterruptionLeavesTheOldTableOrTheNew) {
  admin_testing::Home home;
  admin::SetRetryPause([] {});
  Install(home);
  const std::string source = (home.folder.path() / "Origen").string() + "/";
  fs::create_directory(source);
  // The source has memos and a deleted record, so the table being swapped in carries both.
  MakeTable(source + "Clientes.dbf",
            {{"CLAVE", FieldType::kCharacter, 5, 0}, {"NOMBRE", FieldType::kCharacter, 20, 0}, {"NOTAS", FieldType::kMemo, 10, 0}},
            {{{"00007", "Proveedor Norte Sur", "nota 7"}}, {{"00008", "Borrado", "nota 8"}, true}});
  {
    std::unique_ptr<dbf::Table> clientes;
    ASSERT_TRUE(dbf::Table::Open(os::Env::Default(), home.Data() + "Clientes.dbf", {dbf::OpenMode::kExclusive, false},
                                 clientes)
                    .ok());
    // The target's first record gets a memo and its second is deleted, so the old table also
    // carries memos and a deleted record, as old_rows records.
    ASSERT_TRUE(clientes->WriteMemo(1, 2, "nota vieja").ok());
    ASSERT_TRUE(clientes->Delete(2).ok());
  }
  const std::vector<std::string> old_rows = {"00001|Mostrador|nota vieja", "*00002|Contado|"};
  ASSERT_EQ(Rows(home.Data() + "Clientes.dbf"), old_rows);
  // old_files is the state against which the killed runs are measured.
  const auto old_files = Snapshot(home.Data());
  auto import = [&](os::Env* env) {
    admin::ImportHooks hooks;
    hooks.log = [](std::string_view) {};
    admin::ImportOptions options;
    options.replace = true;
    return admin::ImportTable("Clientes", source, home.Data(), env, options, hooks).result ==
           admin::ImportOutcome::Result::kImported;
  };
  // Rebuilds the indexes through a CDX data source, using the first declared index object. The
  // check after the final import needs both tags back.
  auto reindex = [&] {
    auto data_source = std::make_shared<TCdxDataSource>(home.Data());
    const xbase::Value declarations = admin_testing::Declarations(false);
    MKREINDEX(static_cast<vIndex&>(declarations.array()[0].object()), data_source);
  };
  // The check lambda accepts either the old rows or the imported ones, then requires that a whole
  // import plus a reindex gives kImported with both tags.
  const int finished_at = admin_testing::KillAtEveryStep(home.Data(), old_files, import, [&] {
    const std::vector<std::string> rows = Rows(home.Data() + "Clientes.dbf");
    EXPECT_TRUE(rows == old_rows || rows == kImported);
    ASSERT_TRUE(import(os::Env::Default()));
    reindex();
    EXPECT_EQ(Rows(home.Data() + "Clientes.dbf"), kImported);
    EXPECT_EQ(TagNames(home.Data() + "Clientes.cdx"), (std::vector<std::string>{"CLAVE", "PAPELERA"}));
  });
  // The returned count must pass 10, so the import was cut at more than ten points.
  EXPECT_GT(finished_at, 10);
  admin::SetRetryPause(nullptr);
}

// An import stopped while its temporary table stands leaves it in the data folder: the next
// exclusive open of a table there removes it, a shared one leaves it.
TEST(ImportCrashTest, AnExclusiveOpenRemovesTheTemporaryTableOfAnImportCutShort) {
  admin_testing::Home home;
  admin::SetRetryPause([] {});
  admin::RegisterRebuildLeftovers();
  Install(home);
  const std::string source = (home.folder.path() / "Origen").string() + "/";
  fs::create_directory(source);
  MakeTable(source + "Clientes.dbf",
            {{"CLAVE", FieldType::kCharacter, 5, 0}, {"NOMBRE", FieldType::kCharacter, 20, 0}, {"NOTAS", FieldType::kMemo, 10, 0}},
            {{{"00007", "Proveedor Norte Sur", "nota 7"}}});
  auto leftovers = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(home.Data())) {
      const std::string name = entry.path().filename().string();
      // rfind with position 0 matches only at the start, so this is a test of the "dbtemp" prefix.
      if (name.rfind("dbtemp", 0) == 0) names.push_back(name);
    }
    return names;
  };
  // kill_at grows until a child cut at that step leaves a temporary table behind. The search stops
  // with a failure at 200.
  for (int kill_at = 1; leftovers().empty(); ++kill_at) {
    ASSERT_LT(kill_at, 200) << "the import never left its temporary table";
    const int code = testing_support::RunInChild([&] {
      testing_support::KillingEnv env(os::Env::Default(), kill_at);
      admin::ImportHooks hooks;
      hooks.log = [](std::string_view) {};
      return admin::ImportTable("Clientes", source, home.Data(), &env, {}, hooks).result ==
                     admin::ImportOutcome::Result::kImported
                 ? 0
                 : 1;
    });
    // KillingEnv ends the child at its kill_at-th step, and the run must report that as a negative
    // SIGKILL.
    ASSERT_EQ(code, -SIGKILL);
  }
  const std::vector<std::string> left = leftovers();
  // The shared open comes first and must leave the leftovers in place. The exclusive open that
  // follows must remove them.
  for (dbf::OpenMode mode : {dbf::OpenMode::kShared, dbf::OpenMode::kExclusive}) {
    std::unique_ptr<dbf::Table> table;
    ASSERT_TRUE(dbf::Table::Open(os::Env::Default(), home.Data() + "Clientes.dbf", {mode, false}, table).ok());
    EXPECT_EQ(leftovers(), mode == dbf::OpenMode::kShared ? left : std::vector<std::string>{});
  }
  admin::SetRetryPause(nullptr);
}

}  // namespace
