/*
 * Exercises the company-parameters window TParametros and the save functions behind it. A save
 * writes the company record in Params.dbf, with its text fields enciphered under CompanyKey and
 * its code fields as plain text, and a settings INI file. The fixture builds a home folder with
 * SAT catalogues for postal-code lookups, puts the INI path in AppData, creates an empty Params
 * table and logs in a user holding right 131. Each test opens the window with a lock waiter that
 * never waits, types into its controls, saves through btnGrabarClick and reads the record and INI
 * back directly. Helpers simulate other stations and failures: a child process holding a file
 * lock, an environment whose Params writes fail, and a killing environment that stops a save at
 * each of its writes.
 */
#include "admin/vparameters.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QComboBox>

#include <gtest/gtest.h>

#include "admin/catsat.h"
#include "admin_test_support.h"
#include "catsat_fixture.h"
#include "helpers/vcipherkeys.h"
#include "helpers/vencrypt.h"
#include "platform/dbf/field_codec.h"
#include "platform/dbf/table.h"
#include "platform/kit/app/caps_lock.h"
#include "platform/kit/data/dataset_lock.h"
#include "platform/kit/forms/x_image.h"
#include "screen/controls/tcombobox.h"
#include "screen/controls/tedit.h"
#include "screen/controls/tglassbtn.h"
#include "screen/forms/ttabctrl.h"
#include "shell/vuser.h"
#include "support/cut_texts.h"
#include "support/killing_env.h"
#include "support/qt_application.h"

namespace {

using admin_testing::Boxes;
using admin_testing::ReadBytes;
using xbase::Value;
namespace fs = std::filesystem;

class NoWait : public kit::LockWaiter {
 public:
  // Returns at once, so the window's lock retries take no real time.
  void Wait(std::chrono::milliseconds) override {}
};

// Params as the installation makes it; `postal` names the postal code's field.
std::vector<dbf::FieldSpec> ParamsFields(const char* postal = "CODPOSTAL", uint32_t empresa_width = 60) {
  using dbf::FieldType;
  // EMPRESA's width is a parameter so one test can make it too narrow for a typed name.
  std::vector<dbf::FieldSpec> fields = {
      {"EMPRESA", FieldType::kCharacter, empresa_width}, {"DIRECCION", FieldType::kCharacter, 50},
      {"NOEXTERIOR", FieldType::kCharacter, 10},         {"NOINTERIOR", FieldType::kCharacter, 10},
      {"COLONIA", FieldType::kCharacter, 60},            {"LOCALIDAD", FieldType::kCharacter, 60},
      {"CIUDAD", FieldType::kCharacter, 60},             {"ESTADO", FieldType::kCharacter, 60},
      {"PAIS", FieldType::kCharacter, 60},               {postal, FieldType::kCharacter, 8},
      {"RFC", FieldType::kCharacter, 15},                {"CURP", FieldType::kCharacter, 18},
  };
  // The five code fields come last, each ten wide; StoreRecord and Stored handle them as plain
  // text, not enciphered.
  for (const char* code : {"ID_COLONIA", "ID_LOCALID", "ID_CIUDAD", "ID_ESTADO", "ID_PAIS"}) {
    fields.push_back({code, FieldType::kCharacter, 10});
  }
  return fields;
}

// Fails every write to Params.dbf, as a full disk or a lost share would.
class FailingParamsEnv : public os::EnvWrapper {
 public:
  FailingParamsEnv() : os::EnvWrapper(os::Env::Default()) {}
  class FailingFile : public os::FileWrapper {
   public:
    using FileWrapper::FileWrapper;
    // Each write reports a no-space error, so any attempt to change Params fails while reads still
    // work.
    os::Status WriteAt(uint64_t, std::span<const std::byte>) override {
      return os::Status::Error(os::ErrorKind::kNoSpace, 28, path(), "write");
    }
  };
  os::Status OpenFile(const std::string& path, const os::OpenOptions& options,
                      std::unique_ptr<os::File>& file) override {
    os::Status status = target()->OpenFile(path, options, file);
    // Only a successfully opened Params.dbf is wrapped; the INI and other files are written
    // normally.
    if (status.ok() && path.ends_with("Params.dbf")) file = std::make_unique<FailingFile>(std::move(file));
    return status;
  }
};

// Another station's lock on the whole of Params, held by a child process until destroyed.
class ParamsLockHolder {
 public:
  explicit ParamsLockHolder(const std::string& path) {
    // The child reports on ready whether it got the lock, then blocks reading release until the
    // parent writes. This keeps the lock owned by a different process, as another station's would
    // be.
    int ready[2], release[2];
    EXPECT_EQ(pipe(ready), 0);
    EXPECT_EQ(pipe(release), 0);
    pid_ = fork();
    if (pid_ == 0) {
      std::unique_ptr<dbf::Table> table;
      // The child opens the table shared, then locks the whole file; 'y' is sent only if both
      // steps succeed.
      const bool held = dbf::Table::Open(os::Env::Default(), path, {dbf::OpenMode::kShared, false}, table).ok() &&
                        table->LockFile().ok();
      char byte = held ? 'y' : 'n';
      (void)!write(ready[1], &byte, 1);
      (void)!read(release[0], &byte, 1);
      // _exit ends the forked child without running exit handlers or static destructors inherited
      // from the test process.
      _exit(0);
    }
    char byte = 0;
    // The parent blocks until the child has tried the lock, so the window is never opened before
    // the lock exists; an 'n' fails the test.
    EXPECT_EQ(read(ready[0], &byte, 1), 1);
    EXPECT_EQ(byte, 'y');
    release_ = release[1];
    // The ends this side does not use are closed; only release's write end is kept for the
    // destructor.
    close(ready[0]);
    close(ready[1]);
    close(release[0]);
  }
  ~ParamsLockHolder() {
    char byte = 'x';
    (void)!write(release_, &byte, 1);
    close(release_);
    int status = 0;
    waitpid(pid_, &status, 0);
  }

 private:
  pid_t pid_ = 0;
  int release_ = -1;
};

class VParametersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    admin::RegisterCatalogueFunctions();
    fs::create_directory(home_.folder.path() / "SAT");
    // The catalogues are written into the home's SAT folder and lookups are pointed there, so
    // postal-code searches read only this test's data.
    catsat_testing::WriteCatalogues(home_.folder.path() / "SAT");
    catsat_testing::UseCatalogueFolder(home_.folder.path() / "SAT");
    // The window and DATAFROMINI find the INI through cFileIni.
    AppData().AddData("cFileIni", Value::Text(Ini()));
    CreateParams(ParamsFields());
    LogInWith(true);
  }
  // The logged-in user, holding right 131 or not.
  static void LogInWith(bool parameters_right) {
    auto user = std::make_shared<VUser>();
    user->New();
    // The right's number is the integer key stored on the user; false makes the window refuse to
    // open.
    user->ItemSet(Value::Integer(131), parameters_right);
    AppData().AddData("TAppUser", Value::FromObject(user));
  }
  // Clears any caps-lock state a test forced.
  void TearDown() override { kit::SetCapsLockForTesting(std::nullopt); }

  std::string Ini() const { return (home_.folder.path() / "FondoFijoV.Ini").string(); }
  std::string ParamsPath() const { return home_.Data() + "Params.dbf"; }
  void CreateParams(const std::vector<dbf::FieldSpec>& fields) {
    // The table SetUp made is removed first, so a test can recreate Params with a different
    // layout.
    fs::remove(ParamsPath());
    ASSERT_TRUE(dbf::Table::Create(os::Env::Default(), ParamsPath(), fields).ok());
  }
  // Stores one record: the named fields enciphered, codes as they are.
  void StoreRecord(const std::vector<std::pair<std::string, std::string>>& clear,
                   const std::vector<std::pair<std::string, std::string>>& codes = {}) {
    std::unique_ptr<dbf::Table> table;
    ASSERT_TRUE(dbf::Table::Open(os::Env::Default(), ParamsPath(), {dbf::OpenMode::kExclusive, false}, table).ok());
    uint32_t number = 0;
    // A blank record is appended first, and its number is used for every field write after it.
    ASSERT_TRUE(table->AppendRecord(dbf::BlankRecord(table->header()), number).ok());
    for (const auto& [name, value] : clear) {
      const int at = FieldIndex(*table, name);
      // The value is enciphered at the field's own width; an empty result fails the test with the
      // field's name.
      const auto stored = EncipherField(value, CompanyKey(), table->fields()[at].length);
      ASSERT_TRUE(stored.has_value()) << name;
      ASSERT_TRUE(table->WriteField(number, at, *stored).ok()) << name;
    }
    for (const auto& [name, value] : codes) ASSERT_TRUE(table->WriteField(number, FieldIndex(*table, name), value).ok());
  }
  static int FieldIndex(const dbf::Table& table, const std::string& name) {
    for (size_t i = 0; i < table.fields().size(); ++i) {
      if (table.fields()[i].name == name) return static_cast<int>(i);
    }
    ADD_FAILURE() << name;
    return 0;
  }
  // A field of Params's first record: deciphered with the project's cipher, or as stored.
  std::string Stored(const std::string& name, bool ciphered = true) {
    std::unique_ptr<dbf::Table> table;
    // Record 1 is the first record, so the window's saves and StoreRecord both land there.
    EXPECT_TRUE(dbf::Table::Open(os::Env::Default(), ParamsPath(), {dbf::OpenMode::kShared, true}, table).ok());
    std::string record;
    EXPECT_TRUE(table->ReadRecord(1, record).ok());
    const dbf::Field& field = table->fields()[FieldIndex(*table, name)];
    const std::string text(dbf::TrimmedText(field, record));
    if (!ciphered) return text;
    // Enciphered fields are deciphered from the raw, untrimmed bytes, because trimming could
    // remove a trailing blank that is part of the ciphertext; only code fields use the trimmed
    // text.
    return ReadCipheredField(Value::Text(std::string(record.substr(field.offset, field.length))),
                             Value::Text(CompanyKey()));
  }
  std::shared_ptr<TParametros> Open() {
    auto window = std::make_shared<TParametros>();
    // The waiter is set before New, which tries the lock on Params, as the read-only test shows.
    window->set_lock_waiter(&no_wait_);
    window->New();
    return window;
  }
  // Tests spell accented text as CP1252 bytes, so it is converted before it reaches the control.
  static void Type(TEdit& edit, const char* text) { edit.SetText(kit::FromCp1252(text)); }

  testing_support::QtApplication app_;
  admin_testing::Home home_;
  NoWait no_wait_;
};

TEST_F(VParametersTest, SavesAndLoadsBackWhatWasTyped) {
  // A street whose plain ciphertext ends in a blank, which the table's padding would eat.
  std::string street;
  // Numbers from 1 to 1999 are tried until the enciphered street ends in a blank; the assertion
  // stops the test if none does.
  for (int number = 1; number < 2000 && street.empty(); ++number) {
    const std::string candidate = "Av. Vallarta " + std::to_string(number);
    if (KeyStreamCipher(candidate, CompanyKey()).back() == ' ') street = candidate;
  }
  ASSERT_FALSE(street.empty());
  Boxes boxes;
  auto window = Open();
  EXPECT_TRUE(window->locked());
  // Without CFD_VersionXML the country list holds México alone.
  EXPECT_EQ(window->oPais->items(), QStringList{QStringLiteral("México")});
  Type(*window->oEmpresa, "Papeler\xED" "a Tl\xE1loc");
  Type(*window->oRFC, "PTL010101AB1");
  Type(*window->oDireccion, street.c_str());
  Type(*window->oCPostal, "44160");
  Type(*window->oTelefonos, "5551234567");
  Type(*window->oeCorreo, "ventas@tlaloc.mx");
  window->oCBxRegimen->SetEditText(QStringLiteral("601 General"));
  // The lookup fills state, city and locality from the catalogues for 44160 and lists three
  // colonias. Choosing the one at index 2 stores the code "0002".
  window->BtnCodPostalClick();
  EXPECT_EQ(window->oEstado->edit_text(), QStringLiteral("Jalisco"));
  EXPECT_EQ(window->oCiudad->edit_text(), QStringLiteral("Guadalajara"));
  EXPECT_EQ(window->oLocalidad->edit_text(), QStringLiteral("Guadalajara"));
  EXPECT_EQ(window->oPais->edit_text(), QStringLiteral("México")) << "a list without codes keeps México";
  ASSERT_EQ(window->oColonia->items().size(), 3);
  window->oColonia->Select(2);
  EXPECT_TRUE(window->btnGrabarClick());
  // Two boxes appear: the warning given when Params is locked on opening, and the restart notice
  // after the save.
  EXPECT_EQ(boxes.said, (std::vector<std::string>{"Este Proceso Bloquear\xE1 a los Dem\xE1s Usuarios Mientras se Encuentre en Uso",
                                                  "Algunas modificaciones requieren que reinicie el programa."}));
  window->Close(true);
  window.reset();

  EXPECT_EQ(Stored("EMPRESA"), "Papeler\xED" "a Tl\xE1loc");
  EXPECT_EQ(Stored("DIRECCION"), street);
  EXPECT_EQ(Stored("COLONIA"), "Lafayette, Secci\xF3n");
  EXPECT_EQ(Stored("ESTADO"), "Jalisco");
  EXPECT_EQ(Stored("PAIS"), "M\xE9xico");
  EXPECT_EQ(Stored("CODPOSTAL"), "44160");
  EXPECT_EQ(Stored("ID_COLONIA", false), "0002");
  // A country chosen from a list without codes leaves ID_PAIS empty.
  EXPECT_EQ(Stored("ID_PAIS", false), "");
  const std::string ini = ReadBytes(Ini());
  // The INI is written with CRLF line ends and the name's CP1252 bytes.
  EXPECT_NE(ini.find("[EMPRESA]\r\nNombre=Papeler\xED" "a Tl\xE1loc\r\n"), std::string::npos) << ini;
  // Telefonos carries a "0&" prefix in the INI; DATAFROMINI gives back the number alone.
  EXPECT_NE(ini.find("Telefonos=0&5551234567\r\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("RegimenFiscal=601 General\r\n"), std::string::npos) << ini;
  // The DESKTOP section is written with an empty image and Normal position, although neither was
  // set.
  EXPECT_NE(ini.find("[DESKTOP]\r\nimage=\r\nposition=Normal\r\n"), std::string::npos) << ini;

  // The next start's settings bring the INI's values back as typed.
  DATAFROMINI(Ini());
  EXPECT_EQ(AppData().Get("EMPRESA_Telefonos").text(), "5551234567");
  auto again = Open();
  EXPECT_EQ(kit::ToCp1252(again->oEmpresa->text()), "Papeler\xED" "a Tl\xE1loc");
  EXPECT_EQ(kit::ToCp1252(again->oDireccion->text()), street);
  EXPECT_EQ(again->oColonia->edit_text(), QStringLiteral("Lafayette, Sección"));
  EXPECT_EQ(again->oTelefonos->text(), QStringLiteral("5551234567"));
  EXPECT_EQ(again->oCBxRegimen->edit_text(), QStringLiteral("601 General")) << "the stored regime is kept";
  again->Close(true);
}

TEST_F(VParametersTest, PostalCodeOfACodPostalTableIsShownAndWrittenBack) {
  CreateParams(ParamsFields("COD_POSTAL"));
  StoreRecord({{"COD_POSTAL", "06000"}, {"EMPRESA", "Vieja"}});
  Boxes boxes;
  auto window = Open();
  EXPECT_EQ(window->oCPostal->text(), QStringLiteral("06000"));
  Type(*window->oCPostal, "44160");
  EXPECT_TRUE(window->btnGrabarClick());
  window->Close(true);
  EXPECT_EQ(Stored("COD_POSTAL"), "44160");
}

TEST_F(VParametersTest, AnotherStationsLockLeavesTheWindowReadOnly) {
  StoreRecord({{"EMPRESA", "Ajena"}});
  ParamsLockHolder holder(ParamsPath());
  Boxes boxes;
  auto window = Open();
  EXPECT_FALSE(window->locked());
  ASSERT_FALSE(boxes.said.empty());
  EXPECT_EQ(boxes.said[0], "No se puede usar el archivo de par\xE1metros con otros usuarios en l\xEDnea.");
  EXPECT_EQ(window->oEmpresa->text(), QStringLiteral("Ajena"));
  EXPECT_FALSE(window->oBtnGrabar->enabled());
  EXPECT_FALSE(window->oEmpresa->enabled());
  EXPECT_TRUE(window->oEstado->enabled()) << "the combos stay enabled";
  EXPECT_FALSE(window->btnGrabarClick());
  window->Close(true);
}

TEST_F(VParametersTest, SavedPositionsColoniasAndCodes) {
  StoreRecord({{"EMPRESA", "Tl\xE1loc"}}, {{"ID_COLONIA", "0009"}});
  // A stored position of Centrar is shown as Normal, and saving writes Normal back to the INI.
  AppData().AddData("DESKTOP_Position", Value::Text("Centrar"));
  Boxes boxes;
  auto window = Open();
  EXPECT_EQ(window->oCbBxEstilo->selected_text(), QStringLiteral("Normal"));
  window->oColonia->SetEditText(QStringLiteral("Lomas  de\r\n   Chapultepec  "));
  // Runs of blanks and line breaks collapse to single spaces, and the ends are trimmed.
  window->ValidSpacios();
  EXPECT_EQ(window->oColonia->edit_text(), QStringLiteral("Lomas de Chapultepec"));
  EXPECT_TRUE(window->btnGrabarClick());
  window->Close(true);
  EXPECT_EQ(Stored("COLONIA"), "Lomas de Chapultepec");
  EXPECT_EQ(Stored("ID_COLONIA", false), "0009") << "no colonia chosen keeps the stored code";
  EXPECT_NE(ReadBytes(Ini()).find("position=Normal\r\n"), std::string::npos);
}

TEST_F(VParametersTest, LookUpChoosesTheHomeCountryByItsCode) {
  // With the CFDI 4.0 version set, the lists come from the catalogues with their codes: five
  // countries and states headed by a blank entry.
  AppData().AddData("CFD_VersionXML", Value::Text("CFDV4.0"));
  Boxes boxes;
  auto window = Open();
  ASSERT_EQ(window->oPais->items().size(), 5);
  EXPECT_EQ(window->oEstado->items(), (QStringList{QStringLiteral("   "), QStringLiteral("Jalisco"),
                                                   QStringLiteral("Ciudad de México")}));
  Type(*window->oCPostal, "06000");
  window->BtnCodPostalClick();
  EXPECT_EQ(window->oPais->selected_text(), QStringLiteral("México"));
  EXPECT_EQ(window->oEstado->selected_text(), QStringLiteral("Ciudad de México"));
  EXPECT_EQ(window->oCiudad->edit_text(), QStringLiteral("Cuauhtémoc"));
  EXPECT_EQ(window->oColonia->items(), (QStringList{QStringLiteral("   "), QStringLiteral("Centro")}));
  // A change of state reloads the municipalities and localities of its code.
  window->oEstado->Select(1);
  window->DBComboBox1Change(2);
  EXPECT_EQ(window->oCiudad->items(), (QStringList{QStringLiteral("   "), QStringLiteral("Guadalajara"),
                                                   QStringLiteral("Zapopan")}));
  // Choosing Ciudad de México again makes the save store the catalogue codes MEX and CMX rather
  // than names.
  window->oEstado->Select(2);
  EXPECT_TRUE(window->btnGrabarClick());
  window->Close(true);
  EXPECT_EQ(Stored("ID_PAIS", false), "MEX");
  EXPECT_EQ(Stored("ID_ESTADO", false), "CMX");
}

TEST_F(VParametersTest, AFailedParamsWriteLeavesTheIniAsItWas) {
  // The INI holds a comment line, so the check below also proves its bytes are untouched.
  const std::string ini = "[EMPRESA]\r\nNombre=Antes\r\n; nota\r\n";
  admin_testing::WriteFile(Ini(), ini);
  FailingParamsEnv failing;
  // Replacing oDataSource makes the window open Params through the failing environment.
  AppData().Set("oDataSource", Value::FromObject(std::make_shared<TCdxDataSource>(home_.Data(), &failing)));
  Boxes boxes;
  auto window = Open();
  Type(*window->oEmpresa, "Despu\xE9s");
  // The Params write fails first, and the INI is then left as it was, comment included.
  EXPECT_FALSE(window->btnGrabarClick());
  window->Close(true);
  EXPECT_EQ(ReadBytes(Ini()), ini);
  ASSERT_EQ(boxes.said.size(), 3u);
  EXPECT_EQ(boxes.said[1], "Error de Grabaci\xF3n de Par\xE1metros, Proceso Abortado.\n"
                           "No se grabaron los datos de la empresa ni el archivo de configuraci\xF3n.");
}

TEST_F(VParametersTest, AValueThatDoesNotFitIsRefusedBeforeAnythingIsWritten) {
  // An eight-wide EMPRESA cannot hold the enciphered "Demasiado largo".
  CreateParams(ParamsFields("CODPOSTAL", 8));
  Boxes boxes;
  auto window = Open();
  Type(*window->oEmpresa, "Demasiado largo");
  const std::string before = ReadBytes(ParamsPath());
  EXPECT_FALSE(window->btnGrabarClick());
  EXPECT_EQ(boxes.said.back(), "No se puede guardar Nombre o Raz\xF3n Social: ac\xF3rtelo.");
  // The refusal comes before any write: Params is byte-for-byte unchanged and no INI is created.
  EXPECT_EQ(ReadBytes(ParamsPath()), before);
  EXPECT_FALSE(fs::exists(Ini()));
  window->Close(true);
}

TEST_F(VParametersTest, WebAddressesAreHttpOnly) {
  struct Case {
    const char* typed;
    std::optional<std::string> opened;
  };
  const Case cases[] = {
      {"www.tlaloc.mx", "http://www.tlaloc.mx"},
      {" https://tlaloc.mx/x ", "https://tlaloc.mx/x"},
      {"HTTP://tlaloc.mx", "HTTP://tlaloc.mx"},
      {"file:///etc/passwd", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"tlaloc.mx & calc", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(admin::CompanyWebAddress(c.typed), c.opened) << c.typed;
}

TEST_F(VParametersTest, ALookUpThatFindsNothingLeavesWhatWasTypedAndSaysSo) {
  struct Case {
    const char* what;
    bool catalogues;
    const char* postal;
    const char* said;
  };
  const Case cases[] = {
      {"an unknown code", true, "99999", "No se encontr\xF3 el c\xF3" "digo postal 99999."},
      {"no catalogue folder", false, "44160", "No se encontr\xF3 el c\xF3" "digo postal 44160."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The second case points lookups at a folder that does not exist; the result is the same
    // message as an unknown code.
    if (!c.catalogues) catsat_testing::UseCatalogueFolder(home_.folder.path() / "sin catalogos");
    Boxes boxes;
    auto window = Open();
    window->oPais->SetEditText(QStringLiteral("Guatemala"));
    window->oEstado->SetEditText(QStringLiteral("Petén"));
    window->oCiudad->SetEditText(QStringLiteral("Flores"));
    window->oLocalidad->SetEditText(QStringLiteral("Santa Elena"));
    Type(*window->oCPostal, c.postal);
    // Boxes from opening are cleared, so only the lookup's box is compared.
    boxes.said.clear();
    window->BtnCodPostalClick();
    EXPECT_EQ(boxes.said, std::vector<std::string>{c.said});
    EXPECT_EQ(window->oPais->edit_text(), QStringLiteral("Guatemala"));
    EXPECT_EQ(window->oEstado->edit_text(), QStringLiteral("Petén"));
    EXPECT_EQ(window->oCiudad->edit_text(), QStringLiteral("Flores"));
    EXPECT_EQ(window->oLocalidad->edit_text(), QStringLiteral("Santa Elena"));
    window->Close(true);
  }
}

TEST_F(VParametersTest, WithoutRight131TheWindowDoesNotOpenAndItsSaveWritesNothing) {
  StoreRecord({{"EMPRESA", "Tl\xE1loc"}});
  const std::string ini = "[EMPRESA]\r\nNombre=Tl\xE1loc\r\n";
  admin_testing::WriteFile(Ini(), ini);
  // Both files are read before the refused user opens the window, so the later checks prove
  // nothing was written.
  const std::string params = ReadBytes(ParamsPath());
  LogInWith(false);
  const std::string refusal = "No tiene derecho a modificar los par\xE1metros.";
  Boxes boxes;
  auto window = Open();
  // The window is refused without building any widget, and exactly one refusal box is shown.
  EXPECT_TRUE(window->refused());
  EXPECT_EQ(window->widget(), nullptr) << "nothing is built";
  EXPECT_EQ(boxes.said, std::vector<std::string>{refusal});
  // The save's own handler refuses before it looks at anything else.
  EXPECT_FALSE(window->btnGrabarClick());
  EXPECT_EQ(boxes.said, (std::vector<std::string>{refusal, refusal}));
  window->Close(true);
  EXPECT_EQ(ReadBytes(ParamsPath()), params);
  EXPECT_EQ(ReadBytes(Ini()), ini);
}

// The save stopped at each of its writes (a child process killed there): the next start finds
// Params's record and the INI both of the last save or both of this one, and no prepared INI
// left beside.
TEST_F(VParametersTest, ASaveKilledAtAnyWriteLeavesTheRecordAndTheIniBothOldOrBothNew) {
  // A separate folder keeps snapshot and restore limited to this save's own files.
  const std::string folder = (home_.folder.path() / "choque").string() + "/";
  fs::create_directory(folder);
  const std::string params_path = folder + "Params.dbf";
  const std::string ini_path = folder + "FondoFijoV.Ini";
  ASSERT_TRUE(dbf::Table::Create(os::Env::Default(), params_path, ParamsFields()).ok());
  admin::CompanyParameters old_values;
  old_values.empresa = "Antes S.A.";
  old_values.direccion = "Calle Vieja 1";
  old_values.rfc = "ANT010101AA1";
  old_values.telefonos = "5550000";
  admin::CompanyParameters new_values = old_values;
  new_values.empresa = "Despu\xE9s S.A.";
  new_values.direccion = "Avenida Nueva 2";
  new_values.codigo_postal = "44160";
  new_values.curp = "DESP010101HDFXXX01";
  new_values.ecorreo = "caja@despues.mx";
  new_values.image = "fondo.png";
  new_values.position = "Mosaico";
  new_values.id_colonia = "0002";
  // Only the INI's part changes: the record is the same before and after.
  admin::CompanyParameters ini_only = old_values;
  ini_only.telefonos = "5551111";
  ini_only.razon_social = "Antes";
  // save opens Params through the given environment and counts only a kSaved outcome as success.
  auto save = [&](const admin::CompanyParameters& values, os::Env* env) {
    std::unique_ptr<kit::XDbfDataSet> params;
    if (!kit::XDbfDataSet::Open(env, params_path, {}, params).ok()) return false;
    return admin::SaveCompanyParameters(*params, ini_path, values, env).outcome == admin::SaveOutcome::kSaved;
  };
  // start runs FinishCompanyParametersSave as the next program start would, settling whatever an
  // interrupted save left behind.
  auto start = [&] {
    std::unique_ptr<kit::XDbfDataSet> params;
    ASSERT_TRUE(kit::XDbfDataSet::Open(os::Env::Default(), params_path, {}, params).ok());
    (void)admin::FinishCompanyParametersSave(*params, ini_path);
  };
  auto state = [&] { return std::pair{admin_testing::Rows(params_path), ReadBytes(ini_path)}; };
  // Files whose names start with "FondoFijoV.Ini.~p" are prepared INIs; none may remain after
  // start.
  auto left_beside = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("FondoFijoV.Ini.~p")) names.push_back(name);
    }
    return names;
  };
  // A first save through the normal environment makes the old state that every kill is restored
  // to.
  ASSERT_TRUE(save(old_values, os::Env::Default()));
  const auto old_files = admin_testing::Snapshot(folder);
  const auto old_state = state();

  // One value set changes both the record and the INI; the other changes only the INI.
  for (const admin::CompanyParameters* values : {&new_values, &ini_only}) {
    SCOPED_TRACE(values == &new_values ? "record and INI" : "INI only");
    admin_testing::Restore(folder, old_files);
    ASSERT_TRUE(save(*values, os::Env::Default()));
    const auto new_state = state();
    ASSERT_NE(old_state.second, new_state.second);
    // RecordSteps runs the save once and counts its writes; requiring more than six makes the kill
    // loop cover several steps.
    const size_t steps = testing_support::RecordSteps([&](os::Env* env) { save(*values, env); }).size();
    ASSERT_GT(steps, 6u);
    for (int kill_at = 1; kill_at <= int(steps); ++kill_at) {
      SCOPED_TRACE(kill_at);
      admin_testing::Restore(folder, old_files);
      // The child must die by SIGKILL at step kill_at, so the save is cut short there rather than
      // finishing or failing cleanly.
      ASSERT_EQ(testing_support::RunInChild([&] {
                  testing_support::KillingEnv env(os::Env::Default(), kill_at);
                  return save(*values, &env) ? 0 : 1;
                }),
                -SIGKILL);
      start();
      const auto after = state();
      // After start, the record and INI must both be old or both be new, never a mix.
      EXPECT_TRUE(after == old_state || after == new_state)
          << ::testing::PrintToString(after.first) << "\n" << after.second;
      EXPECT_EQ(left_beside(), std::vector<std::string>());
      // The next save after the stop writes the new values whole.
      EXPECT_TRUE(save(*values, os::Env::Default()));
      EXPECT_EQ(state(), new_state);
    }
  }
}

// Under a display (xvfb-run with QT_QPA_PLATFORM=xcb) these are the window's two pages as a user
// sees them.
TEST_F(VParametersTest, ShowsBothPages) {
  StoreRecord({{"EMPRESA", "Papeler\xED" "a Tl\xE1loc S.A. de C.V."}, {"DIRECCION", "Av. Vallarta"},
               {"RFC", "PTL010101AB1"}, {"CODPOSTAL", "44160"}, {"ESTADO", "Jalisco"}});
  AppData().AddData("EMPRESA_Telefonos", Value::Text("33 3615 0000"));
  AppData().AddData("EMPRESA_eCorreo", Value::Text("ventas@tlaloc.mx"));
  AppData().AddData("DESKTOP_Image", Value::Text("VelkoSoftware"));
  AppData().AddData("DESKTOP_Position", Value::Text("Centrado"));
  Boxes boxes;
  auto window = Open();
  window->BtnCodPostalClick();
  window->oColonia->Select(1);
  window->Show();
  // CutTexts lists widget texts that do not fit; an empty list means every label shows whole.
  EXPECT_EQ(testing_support::CutTexts(window->widget()), std::vector<std::string>());
  // The screenshots go under the build folder FONDO_BINARY_DIR.
  fs::create_directories(FONDO_BINARY_DIR "/screenshots");
  EXPECT_TRUE(window->widget()->grab().save(FONDO_BINARY_DIR "/screenshots/tparametros_empresa.png"));
  // Index 1 switches the tab control to the second page for the second capture.
  window->oFolder1->SetCurrentIndex(1);
  EXPECT_TRUE(window->widget()->grab().save(FONDO_BINARY_DIR "/screenshots/tparametros_pantalla.png"));
  window->Close(true);
}

}  // namespace
