/*
 * Tests the fund program's main window. Each test starts the window in a temporary home folder and
 * answers its modal boxes through a BoxDriver callback, then checks the tables the start opened,
 * the menu and tool-bar entries that the user's rights and the connection allow, the update
 * notice, "&Salir", the "Ventanas" menu and the refusals of table work. The fixture makes the
 * temporary folder the current directory and resets the application and its settings, both on
 * construction and on destruction. `Start` builds a window, `Finish` drops it and prepares the
 * settings for another start, and `Install` runs both so that later starts find the tables already
 * installed. `OpenAliases` reads back which tables the start registered.
 */
#include "funds/tfondofijomain.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include "admin/tnormalize.h"
#include "first_start.h"
#include "funds/startup.h"
#include "funds/tconceptos.h"
#include "helpers/vappdata.h"
#include "helpers/vcipherkeys.h"
#include "helpers/vdatabases.h"
#include "helpers/vencrypt.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/app/x_application.h"
#include "platform/kit/data/dbf_dataset.h"
#include "platform/kit/data/ini_file.h"
#include "platform/kit/forms/x_menu.h"
#include "platform/xbase/call_by_name.h"
#include "screen/controls/tprogressbar.h"
#include "screen/data/tdbfdataset.h"
#include "screen/data/vdbuse.h"
#include "screen/forms/ttoolbar.h"
#include "shell/user_password.h"
#include "shell/vacercade.h"
#include "shell/vuser.h"
#include "support/cut_texts.h"
#include "support/menu_items.h"
#include "support/modal_boxes.h"
#include "support/qt_application.h"
#include "support/temp_folder.h"

namespace {

using testing_support::BoxText;
using testing_support::Button;
using testing_support::Click;
using testing_support::ItemNamed;
using xbase::Value;

// The tables in the order the start is expected to open them; `OpenAliases` walks this list, so
// its result keeps this order whatever order the oDBF list has.
const char* const kAliases[] = {"Params", "Conceptos", "MultiOpciones", "FondoFijo", "FondoFMovimientos"};

// Snapshots a file's whole contents in binary, used to keep a good table before damaging it and to
// check that a table was not written.
std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces a file's whole contents; the tests use it to damage a table, restore it, write INI
// files and put a plain file where a folder is expected.
void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The normalisation window, and the reindex window that uses the same form, is recognised by its
// "&Proceder" button rather than by its title.
bool IsNormalisation(QWidget* box) { return Button(box, QStringLiteral("&Proceder")) != nullptr; }

// The boxes of a start: the first-user question is left, every other box accepted, the
// normalisation closed.
void AnswerStart(QWidget* box) {
  // The title check comes first so the first-user question is always left with "&Salir", even if
  // it also carries an "&Aceptar" button.
  if (box->windowTitle() == QStringLiteral("Primer Usuario del Sistema")) return Click(box, QStringLiteral("&Salir"));
  if (IsNormalisation(box)) return Click(box, QStringLiteral("&Cerrar"));
  if (Button(box, QStringLiteral("&Aceptar")) != nullptr) return Click(box, QStringLiteral("&Aceptar"));
  // Any box with none of the known buttons is dismissed with Esc so that the start never waits on
  // it.
  testing_support::PressEsc(box);
}

// Fixture shared by the window tests; each test gets its own empty home folder and a fresh
// application state.
class MainWindowTest : public ::testing::Test {
 protected:
  // `previous_` is taken from the current directory before the body switches it, so the destructor
  // can go back. The program's relative paths (Datos, Drivers, FondoFijoV.Ini) then land inside
  // `home_`.
  MainWindowTest() : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(home_.path());
    kit::ResetApplication();
    ResetAppData();
    funds::RegisterSystemFunctions();
    funds::PrepareSettings();
  }
  // Teardown order: the window is closed before the main form is cleared and all data sources are
  // closed, and the directory is restored only after the application and settings are reset.
  ~MainWindowTest() override {
    if (window_) window_->Close(true);
    window_.reset();
    kit::XForm::SetMainForm(nullptr);
    VDATASOURCECLOSEALL();
    kit::ResetApplication();
    ResetAppData();
    std::filesystem::current_path(previous_);
  }

  // Builds the main window (its table opening runs inside) while `act` answers the boxes; the
  // installation's own window runs by itself.
  TFondoFijoMain& Start(const std::function<void(QWidget*)>& act = AnswerStart) {
    // The second callback picks the boxes the driver leaves alone: the installation window and any
    // progress dialog run unanswered, and every other box goes to `act`.
    testing_support::BoxDriver boxes(act, [](QWidget* box) {
      return box->windowTitle() == QStringLiteral("Instalación de Datos") || box->inherits("QProgressDialog");
    });
    // The window is owned by `window_`; the returned reference stays valid until `Finish` or the
    // fixture's destructor resets it.
    window_ = std::make_shared<TFondoFijoMain>();
    window_->set_shipped_dictionary(FONDO_SOURCE_DIR "/share/Instalar.Velko");
    // `New` runs the whole start (checks, installation, table opening) while `boxes` is alive, so
    // every box it raises is answered here.
    window_->New();
    return *window_;
  }
  // Closes the window and starts the settings afresh, as a new run of the program would.
  void Finish() {
    // Unlike the destructor, this keeps the data sources and the home folder. It only resets the
    // application and prepares the settings again, so a following `Start` behaves like a second
    // run.
    if (window_) window_->Close(true);
    window_.reset();
    kit::XForm::SetMainForm(nullptr);
    kit::ResetApplication();
    ResetAppData();
    funds::PrepareSettings();
  }
  // A first start and its end: the product's tables lie installed in Datos.
  void Install() {
    // Used before tests that need tables already in Datos, so that their own start is not a first
    // installation.
    Start();
    Finish();
  }
  // The aliases whose table the start opened, as AppData:oDBF lists them.
  std::vector<std::string> OpenAliases() const {
    // Matches by object identity: an alias counts only if its "oDBF<alias>" setting is the very
    // same object as an entry of the oDBF list. For example, when Conceptos fails to open,
    // oDBFConceptos is not a listed object, and the result is the other four aliases in kAliases
    // order.
    std::vector<std::string> open;
    const Value list = AppData().Get("oDBF");
    for (const char* alias : kAliases) {
      const Value member = OptionalSetting(std::string("oDBF") + alias);
      if (!member.is_object()) continue;
      for (const Value& table : list.array()) {
        if (table.is_object() && &table.object() == &member.object()) open.push_back(alias);
      }
    }
    return open;
  }
  std::filesystem::path Data(const std::string& file) const { return home_.path() / "Datos" / file; }
  TProgressBar& Progress() const {
    // Reaches the progress bar through the "oAcerca" object. It needs a start that built that
    // object; the refused start below never calls it.
    return *std::dynamic_pointer_cast<vAcercade>(AppData().Get("oAcerca").object_ref())->oProgressBar;
  }

  // Declared first so the Qt application is built before, and destroyed after, every other member.
  testing_support::QtApplication app_;
  testing_support::TempFolder home_;
  std::filesystem::path previous_;
  std::shared_ptr<TFondoFijoMain> window_;
};

// From an empty folder, one start installs the dictionary into Drivers and opens all five tables.
// The progress bar counts one step per table, 5 of 5.
TEST_F(MainWindowTest, UseDataBasesInstallsOnAnEmptyFolderAndOpensEveryTableInItsOrder) {
  Start();
  EXPECT_TRUE(std::filesystem::exists(home_.path() / "Drivers" / "Instalar.Velko"));
  EXPECT_EQ(OpenAliases(), std::vector<std::string>(std::begin(kAliases), std::end(kAliases)));
  EXPECT_EQ(AppData().Get("oDBF").array().size(), 5u);
  EXPECT_TRUE(AppData().Get("lConected").logical());
  EXPECT_TRUE(AppData().Get("lFondoFijo").logical());
  EXPECT_EQ(Progress().maximum(), 5);
  EXPECT_EQ(Progress().value(), 5);
}

// A table that does not open: the normalisation window, on that table, and a retry when it was
// normalised; given up when the window is closed without it, or in multi-branch mode.
TEST_F(MainWindowTest, ATableThatDoesNotOpenIsNormalisedAndTriedAgainOrGivenUp) {
  Install();
  const std::string good = ReadBytes(Data("Concepto.dbf"));
  // One damaged-table scenario; `normalisations` is how many times the normalisation window is
  // expected, and an empty `notice` means no such notice may appear.
  struct Case {
    const char* name;
    bool multi_branch;
    bool repair;  // the user restores the table and runs the normalisation before closing
    bool opened;
    int normalisations;
    const char* notice;
  };
  // Only the multi-branch case skips the normalisation window and expects a notice instead.
  const Case cases[] = {
      {"normalizada y reintentada", false, true, true, 1, ""},
      {"cerrada sin normalizar", false, false, false, 1, ""},
      {"multisucursal", true, false, false, 0, "Debe usar el Método de Normalización de Datos."},
  };
  // Every round damages Concepto.dbf again, because the repair case writes the good bytes back and
  // `Finish` keeps the files.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(Data("Concepto.dbf"), "dañada");
    // Set before `Start`, since the start reads this setting when a table fails.
    AppData().AddData("lMultiAlmacenes", Value::Logical(c.multi_branch));
    int normalisations = 0;
    bool proceeded = false;
    QString selected, log;
    std::vector<QString> notices;
    Start([&](QWidget* box) {
      if (!IsNormalisation(box)) {
        notices.push_back(BoxText(box).trimmed());
        return AnswerStart(box);
      }
      // Only the first visit to the normalisation window is counted and recorded. After
      // "&Proceder" the callback can be reached again, and with `proceeded` set it then just
      // closes.
      if (!proceeded) {
        ++normalisations;
        auto* list = box->findChild<QListWidget*>();
        for (auto* item : list->selectedItems()) selected += item->text();
        log = box->findChild<QPlainTextEdit*>()->toPlainText();
      }
      // The good table goes back before "&Proceder", so the retry that follows can open it.
      if (c.repair && !proceeded) {
        proceeded = true;
        WriteBytes(Data("Concepto.dbf"), good);
        return Click(box, QStringLiteral("&Proceder"));
      }
      Click(box, QStringLiteral("&Cerrar"));
    });
    // In the two single-branch cases the window appears once and shows only Conceptos selected,
    // with the link error in its log.
    EXPECT_EQ(normalisations, c.normalisations);
    if (c.normalisations > 0) {
      EXPECT_EQ(selected, QStringLiteral("Conceptos"));
      EXPECT_TRUE(log.contains(QStringLiteral("Error al Enlazar!...Concepto"))) << log.toStdString();
    }
    std::vector<std::string> expected;
    for (const char* alias : kAliases) {
      // Example: in "cerrada sin normalizar" `opened` is false, so the expected list is the other
      // four aliases.
      if (c.opened || std::string(alias) != "Conceptos") expected.push_back(alias);
    }
    EXPECT_EQ(OpenAliases(), expected);
    // The progress bar reaches 5 in every case, so a table given up still takes its step.
    EXPECT_EQ(Progress().value(), 5);
    const bool noticed = std::find(notices.begin(), notices.end(), QString::fromUtf8(c.notice)) != notices.end();
    // A notice must be found exactly when the case names one; an empty notice means the search
    // must fail.
    EXPECT_EQ(noticed, *c.notice != '\0');
    Finish();
  }
}

TEST_F(MainWindowTest, WithoutAConnectedDataFolderNothingIsInstalledOrOpened) {
  // A plain file named Datos, so no data folder can exist.
  WriteBytes(home_.path() / "Datos", "no es carpeta");
  const TFondoFijoMain& main = Start();
  // The start is refused before anything is built: no splash, no data source, no table.
  EXPECT_EQ(main.start_refusal().rfind("No se encontr\xF3 la carpeta de datos \xAB", 0), 0u) << main.start_refusal();
  EXPECT_TRUE(OpenAliases().empty());
  EXPECT_FALSE(std::filesystem::exists(home_.path() / "Drivers" / "Instalar.Velko"));
  EXPECT_FALSE(OptionalSetting("oAcerca").is_object());
  EXPECT_FALSE(OptionalSetting("oDataSource").is_object());
}

// [UpdateSys] Reindex: .T. runs the normalisation and the reindexing once and is written .F.;
// .F. and a missing entry run nothing and write nothing.
TEST_F(MainWindowTest, TheUpdatesReindexRunsOnceAndIsReset) {
  Install();
  // `after` is compared with `ReadString`, whose default "-" is returned when the entry is
  // missing.
  struct Case {
    const char* ini;
    const char* after;  // the entry afterwards; "-" for none
  };
  const Case cases[] = {{"[UpdateSys]\r\nReindex=.T.\r\n", ".F."}, {"[UpdateSys]\r\nReindex=.F.\r\n", ".F."}, {"", "-"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    WriteBytes(home_.path() / "FondoFijoV.Ini", c.ini);
    // A rebuilt index is detected by a change in Concepto.cdx's write time across the start.
    const auto before = std::filesystem::last_write_time(Data("Concepto.cdx"));
    Start();
    EXPECT_EQ(OpenAliases().size(), 5u);
    EXPECT_EQ(kit::IniFile((home_.path() / "FondoFijoV.Ini").string()).ReadString("UpdateSys", "Reindex", "-"), c.after);
    const bool rebuilt = std::filesystem::last_write_time(Data("Concepto.cdx")) != before;
    // A rebuild is expected only for the case whose INI holds ".T."; its entry is then written
    // back as ".F.".
    EXPECT_EQ(rebuilt, std::string(c.ini).find(".T.") != std::string::npos);
    Finish();
  }
}

// The company fields of Params replace the INI's; without Params the INI's stay.
TEST_F(MainWindowTest, TheCompanyFieldsComeDecipheredFromParams) {
  Start();
  {
    // The scope ends the use of this table reference before `Finish` drops the window.
    kit::XDbfDataSet& table = dynamic_cast<TDBFDataSet&>(AppData().Get("oDBFParams").object()).engine();
    ASSERT_TRUE(table.Edit(true));
    struct Field {
      const char* name;
      const char* value;
      size_t width;
    };
    for (const Field& field : {Field{"RFC", "XAXX010101000", 15}, Field{"CODPOSTAL", "06600", 8},
                               Field{"CURP", "AAAA800101HDFLRN09", 18}, Field{"CIUDAD", "  Toluca ", 60}}) {
      // Each field is stored enciphered with the company key at its column width. The start must
      // decipher it, and for CIUDAD it must also trim "  Toluca " to "Toluca".
      const auto stored = EncipherField(field.value, CompanyKey(), field.width);
      ASSERT_TRUE(stored) << field.name;
      table.FieldPut(field.name, Value::Text(*stored));
    }
    ASSERT_TRUE(table.Update());
  }
  Finish();
  // The literal is split after \xED because a hex escape would otherwise swallow the following
  // "a", which is also a hex digit.
  WriteBytes(home_.path() / "FondoFijoV.Ini", "[EMPRESA]\r\nRFC=DE LA INI\r\nNombre=Papeler\xED" "a\r\nPais=Mexico\r\n");
  Start();
  EXPECT_EQ(AppData().Get("EMPRESA_RFC").text(), "XAXX010101000");
  EXPECT_EQ(AppData().Get("EMPRESA_CodigoPostal").text(), "06600");
  EXPECT_EQ(AppData().Get("EMPRESA_CURP").text(), "AAAA800101HDFLRN09");
  EXPECT_EQ(AppData().Get("EMPRESA_Ciudad").text(), "Toluca");
  // Pais takes the table's blank value over the INI's, while Nombre below keeps the INI's value.
  EXPECT_EQ(AppData().Get("EMPRESA_Pais").text(), "");  // the table's, blank
  EXPECT_EQ(AppData().Get("EMPRESA_Nombre").text(), "Papeler\xED" "a");
  Finish();

  // With Params.dbf gone, both RFC and Pais fall back to the INI's values.
  std::filesystem::remove(Data("Params.dbf"));
  Start();
  EXPECT_EQ(AppData().Get("EMPRESA_RFC").text(), "DE LA INI");
  EXPECT_EQ(AppData().Get("EMPRESA_Pais").text(), "Mexico");
}

// The texts of a rights list.
std::vector<std::string> Entries(const Value& entries) {
  // Each entry is flattened as "<text>|<number>" plus "|<third text>" when present, with the first
  // text converted from CP1252. For example {"i3Conceptos", 48} gives "i3Conceptos|48".
  std::vector<std::string> texts;
  for (const Value& entry : entries.array()) {
    std::string text = kit::FromCp1252(entry.array()[0].text()).toStdString() + "|" +
                       std::to_string(static_cast<int>(entry.array()[1].number()));
    if (entry.array().size() > 2) text += "|" + entry.array()[2].text();
    texts.push_back(text);
  }
  return texts;
}

TEST_F(MainWindowTest, TheMenuBarAndToolBarGiveTheRightsEntriesAndFollowTheConnection) {
  Install();
  TFondoFijoMain& window = Start();
  // The bar and the buttons are built before their rights lists are read back.
  window.BarMenu();
  window.ButtonBar();
  EXPECT_EQ(Entries(window.GetItemsMenu()),
            (std::vector<std::string>{"m1Accesos|0", "m2Catálogo|0", "i3Conceptos|48", "m2Diario|0", "i3Fondo Fijo|49",
                                      "m2Reportes|0", "m4Fondo Fijo|0", "i5Conceptos|50", "i5Movimientos|51"}));
  EXPECT_EQ(Entries(window.GetItemsToolBar()),
            (std::vector<std::string>{"m1Botones|0", "i2Fondo Fijo|47|Fondo Fijo",
                                      "i2Herramientas del Sistema|3|Herramientas del Sistema"}));
  EXPECT_EQ(Entries(window.GetItemsFromUser()),
            (std::vector<std::string>{"m1Otros Controles|0", "i2Parámetros|131", "i2Instalación de Datos|132",
                                      "i2Normalización de Datos|133",
                                      "i2Edición Directa en Catálogos (Supervisor)|229",
                                      "i2Elegir Impresora en la Vista Previa|230"}));

  std::vector<QString> bar;
  for (const auto& item : window.menu_bar_object()->items()) bar.push_back(item->text());
  EXPECT_EQ(bar, (std::vector<QString>{QStringLiteral("&Salir"), QStringLiteral("&Catálogo"), QStringLiteral("&Diario"),
                                       QStringLiteral("&Reportes"), QStringLiteral("&Utilerías"),
                                       QStringLiteral("Ventanas")}));
  // From here the user and the connection are set by hand, and each check first asks the menus and
  // buttons to recompute their state.
  auto supervisor = std::make_shared<VUser>();
  supervisor->Reset("SUPERVISOR");  // every right
  AppData().Set("TAppUser", Value::FromObject(supervisor));
  // Index 4 is "&Utilerías" in the bar order checked above.
  kit::XMenu& tools = window.menu_bar_object()->items()[4]->submenu();
  TToolBar& buttons = *window.tool_bar();
  ASSERT_EQ(buttons.buttons().size(), 5u);
  for (const bool connected : {false, true}) {
    SCOPED_TRACE(connected);
    AppData().Set("lConected", Value::Logical(connected));
    // Menu items refresh through `RequestItemsState`, the buttons through `BarState`; both must
    // run after every change of user or connection.
    tools.RequestItemsState();
    window.BarState();
    EXPECT_EQ(ItemNamed(tools.items(), QStringLiteral("&Reindexar"))->enabled(), connected);
    EXPECT_EQ(ItemNamed(tools.items(), QStringLiteral("Control de &Usuarios"))->enabled(), connected);
    EXPECT_TRUE(ItemNamed(tools.items(), QStringLiteral("&Calculadora"))->enabled());
    EXPECT_EQ(buttons.buttons()[0]->enabled(), connected);
    // Button 0 disappears while disabled, while button 2 stays visible, and button 4 is enabled
    // whether connected or not.
    EXPECT_EQ(buttons.buttons()[0]->visible(), connected);  // hidden while disabled
    EXPECT_EQ(buttons.buttons()[2]->enabled(), connected);
    EXPECT_TRUE(buttons.buttons()[2]->visible());  // lHide false
    EXPECT_TRUE(buttons.buttons()[4]->enabled());
  }
  // Every entry the rights tree lists is closed to a user without its right: only "Catálogo"
  // and "Diario" held leaves the reports and the system button shut.
  AppData().Set("lConected", Value::Logical(true));
  auto cashier = std::make_shared<VUser>();
  cashier->Reset("CAJERO");
  // Every right is removed, then only 47, 48 and 49 are granted again.
  cashier->OptionsDisable();
  for (int right : {47, 48, 49}) cashier->ItemSet(Value::Integer(right), true);
  AppData().Set("TAppUser", Value::FromObject(cashier));
  const auto& menus = window.menu_bar_object()->items();
  std::vector<std::string> enabled;
  // Menus 1 to 3 are "&Catálogo", "&Diario" and "&Reportes". The walk descends into submenus and
  // collects the enabled leaves, so the report entries (rights 50 and 51) must not show up.
  for (size_t menu = 1; menu <= 3; ++menu) {
    std::function<void(kit::XMenu&)> walk = [&](kit::XMenu& drop_down) {
      drop_down.RequestItemsState();
      for (const auto& entry : drop_down.items()) {
        if (entry->has_submenu()) walk(entry->submenu());
        else if (entry->enabled()) enabled.push_back(entry->text().toStdString());
      }
    };
    walk(menus[menu]->submenu());
  }
  EXPECT_EQ(enabled, (std::vector<std::string>{"&Conceptos", "&Fondo Fijo"}));
  window.BarState();
  EXPECT_TRUE(buttons.buttons()[0]->enabled());
  // The right behind button 2 is not granted, so it is shut while button 0 is open.
  EXPECT_FALSE(buttons.buttons()[2]->enabled());
  // Every right is given back before the system button's drop-down is inspected.
  AppData().Set("TAppUser", Value::FromObject(supervisor));
  window.BarState();

  // The system button: a click launches, its arrow drops the system menu down.
  auto* system = qobject_cast<QToolButton*>(buttons.buttons()[2]->button_widget());
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(system->popupMode(), QToolButton::MenuButtonPopup);
  EXPECT_NE(buttons.buttons()[2]->action()->menu(), nullptr);
}

TEST_F(MainWindowTest, TheSystemDropDownFollowsTheConnectionAndTheUsersRights) {
  Install();
  TFondoFijoMain& window = Start();
  auto user = std::make_shared<VUser>();
  user->Reset("CAJERO");
  // Rights 132 and 133, the installation and normalisation entries, are withdrawn from the user.
  for (int right : {132, 133}) user->ItemSet(Value::Integer(right), false);
  AppData().Set("TAppUser", Value::FromObject(user));
  auto menu = window.SubMenuSistema();
  // Item 0 of the system menu is the upkeep submenu that holds the first four cases.
  kit::XMenu& upkeep = menu->items()[0]->submenu();
  struct Case {
    const char* item;
    bool upkeep;
    bool enabled;
  };
  const Case cases[] = {
      {"&Parámetros", true, true},      {"&Instalación de Datos", true, false}, {"&Normalización de Datos", true, false},
      {"&Reindexar Datos", true, true}, {"&Impresoras", false, true},            {"&Formátos de Impresión", false, true},
      {"&Calculadora", false, true},
  };
  for (const bool connected : {true, false}) {
    AppData().Set("lConected", Value::Logical(connected));
    menu->RequestItemsState();
    for (const Case& c : cases) {
      kit::XMenuItem* item = ItemNamed(c.upkeep ? upkeep.items() : menu->items(), QString::fromUtf8(c.item));
      ASSERT_NE(item, nullptr) << c.item;
      // "&Calculadora" is enabled even without a connection. Every other item needs both the
      // connection and its right.
      const bool always = std::string(c.item) == "&Calculadora";
      EXPECT_EQ(item->enabled(), always || (connected && c.enabled)) << c.item << " connected " << connected;
    }
  }
}

TEST_F(MainWindowTest, ThePrinterAndFormatItemsOpenTheirDialogs) {
  Install();
  TFondoFijoMain& window = Start();
  auto menu = window.SubMenuSistema();
  for (const char* item : {"&Impresoras", "&Formátos de Impresión"}) {
    QStringList opened;
    {
      // The driver lives only for the click, so each item's dialogs are recorded and closed
      // separately.
      testing_support::BoxDriver boxes([&](QWidget* box) {
        opened << box->windowTitle();
        box->close();
      });
      ItemNamed(menu->items(), QString::fromUtf8(item))->Click();
    }
    // The window's caption is the item's without the "&".
    EXPECT_EQ(opened, QStringList{QString::fromUtf8(item).remove(QLatin1Char('&'))}) << item;
  }
}

// The alert's bars become line breaks and other text, markup included, is kept. Blank text, the
// "0#12" value, another section or no file all give the fixed sentence. The result is always
// wrapped in three line breaks on each side.
TEST(UpdateAlertTextTest, BarsBreakTheLinesAndAnythingElseGivesTheFixedText) {
  testing_support::TempFolder folder;
  ResetAppData();
  funds::PrepareSettings();
  struct Case {
    const char* file;  // nullptr: no file
    const char* shown;
  };
  const Case cases[] = {
      {"[Update]\r\nAlert=Nueva versi\xF3n|Instale hoy\r\n", "Nueva versi\xF3n\r\nInstale hoy"},
      {"[Update]\r\nAlert=<b>Urgente</b>\r\n", "<b>Urgente</b>"},
      {"[Update]\r\nAlert=   \r\n", "Hay una nueva versi\xF3n disponible."},
      {"[Update]\r\nAlert=0#12\r\n", "Hay una nueva versi\xF3n disponible."},
      {"[Otra]\r\nAlert=x\r\n", "Hay una nueva versi\xF3n disponible."},
      {nullptr, "Hay una nueva versi\xF3n disponible."},
  };
  for (const Case& c : cases) {
    const std::string path = folder.File("Update.ini");
    // The file is removed every round so the last case really has none.
    std::filesystem::remove(path);
    if (c.file != nullptr) WriteBytes(path, c.file);
    EXPECT_EQ(UpdateAlertText(path), std::string("\r\n\r\n\r\n") + c.shown + "\r\n\r\n\r\n") << (c.file ? c.file : "-");
  }
  // This test has no fixture, so it clears the settings itself.
  ResetAppData();
}

TEST_F(MainWindowTest, TheUpdateNoticeIsForASupervisorOnlyAndSalirAsksWhenConfigured) {
  Install();
  TFondoFijoMain& window = Start();
  // Showing the widget directly avoids the kit's Show and its start-up, so `Salir` has a visible
  // window to hide.
  window.widget()->show();  // the window, without the start-up that the kit's Show runs
  WriteBytes(home_.path() / "Update.ini", "[Update]\r\nAlert=Llega la 2.0\r\n");
  AppData().Set("cUpdateFile", Value::Text("Update.ini"));
  AppData().Set("lUpdateVS", Value::Logical(true));
  // Only the level-5 user is shown the notice; the level-1 user sees no box.
  for (const int level : {1, 5}) {
    auto user = std::make_shared<VUser>();
    user->Reset("QUIEN");
    user->Set("nLevel", Value::Integer(level));
    AppData().Set("TAppUser", Value::FromObject(user));
    std::vector<QString> shown;
    {
      testing_support::BoxDriver boxes([&](QWidget* box) {
        shown.push_back(BoxText(box).trimmed());
        AnswerStart(box);
      });
      window.UpdateNotice();
    }
    EXPECT_EQ(shown, level == 5 ? std::vector<QString>{QStringLiteral("Llega la 2.0")} : std::vector<QString>{})
        << "level " << level;
  }

  struct Case {
    bool ask;
    const char* answer;  // "" when no question is expected
    bool closes;
  };
  // Cases run in order, keeping the window open ("&No") before closing it ("&Si").
  const Case cases[] = {{true, "&No", false}, {true, "&Si", true}, {false, "", true}};
  for (const Case& c : cases) {
    AppData().Set("CONFIG_Salir", Value::Logical(c.ask));
    std::vector<QString> asked;
    {
      testing_support::BoxDriver boxes([&](QWidget* box) {
        asked.push_back(BoxText(box).trimmed());
        Click(box, QString::fromUtf8(c.answer));
      });
      window.Salir();
    }
    EXPECT_EQ(asked.size(), *c.answer != '\0' ? 1u : 0u);
    if (!asked.empty()) {
      EXPECT_EQ(asked[0], QStringLiteral("¿ Desea salir de la Aplicación ?"));
    }
    // A closed window is one whose widget is gone or no longer visible.
    EXPECT_EQ(window.widget() == nullptr || !window.widget()->isVisible(), c.closes) << c.answer;
    // Once the window has closed, the loop ends, since later cases need an open window.
    if (c.closes) break;
  }
}

// Minimal MDI child for the window-list tests; its caption is the name it was given.
class ChildWindow : public TForm {
 public:
  explicit ChildWindow(const char* name) : TForm(Kind::kMdiChild, ClassNamed(name)), name_(name) {}
  // One class description per name, built once and cached in the static map, so two windows with
  // the same name share it; each is built on TForm's class.
  static std::shared_ptr<const xbase::ClassInfo> ClassNamed(const std::string& name) {
    static std::map<std::string, std::shared_ptr<const xbase::ClassInfo>> classes;
    auto& info = classes[name];
    if (!info) info = xbase::ClassBuilder<ChildWindow>(name, TForm::Class()).Build();
    return info;
  }
  void CreateForm() override { SetCaption(QString::fromLatin1(name_)); }

 private:
  // Keeps the pointer it was given, not a copy; the tests pass string literals, which outlive the
  // window.
  const char* name_;
};

TEST_F(MainWindowTest, VentanasListsTheOpenWindowsAndClosesThemAll) {
  Install();
  TFondoFijoMain& window = Start();
  window.widget()->show();  // the window, without the start-up that the kit's Show runs
  window.BarMenu();
  window.Launch(std::make_shared<ChildWindow>("TPRIMERA"));
  window.Launch(std::make_shared<ChildWindow>("TSEGUNDA"));
  ASSERT_EQ(window.Children().size(), 2u);
  kit::XMenu& windows = window.menu_bar_object()->items()[5]->submenu();
  QMenu* menu = windows.qmenu();
  // Sent twice to check that the list is rebuilt on each showing rather than appended to.
  QMetaObject::invokeMethod(menu, "aboutToShow");
  QMetaObject::invokeMethod(menu, "aboutToShow");  // listed afresh, not twice
  std::vector<QString> listed;
  QString checked;
  for (QAction* action : menu->actions()) {
    // Only the actions carrying the "fondo_window" property are window entries; the fixed items
    // are skipped.
    if (!action->property("fondo_window").isValid()) continue;
    listed.push_back(action->text());
    if (action->isChecked()) checked = action->text();
  }
  // Entries are numbered in launch order, and the last launched window, the active one, is the one
  // checked.
  EXPECT_EQ(listed, (std::vector<QString>{QStringLiteral("&1 TPRIMERA"), QStringLiteral("&2 TSEGUNDA")}));
  EXPECT_EQ(checked, QStringLiteral("&2 TSEGUNDA"));
  kit::XMenuItem* next = ItemNamed(windows.items(), QStringLiteral("&Siguiente\tCtrl+F6"));
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->action()->shortcut(), QKeySequence(QStringLiteral("Ctrl+F6")));
  next->action()->trigger();
  EXPECT_EQ(window.mdi_area()->activeSubWindow()->windowTitle(), QStringLiteral("TPRIMERA"));
  // "Cascada" keeps the windows readable: each at a usable size, one title bar lower than the last.
  window.widget()->resize(1366, 768);
  // Lets the resize take effect before cascading, so the cascade uses the new viewport size.
  QApplication::processEvents();
  ItemNamed(windows.items(), QStringLiteral("&Cascada"))->action()->trigger();
  const QList<QMdiSubWindow*> cascaded = window.mdi_area()->subWindowList(QMdiArea::CreationOrder);
  ASSERT_EQ(cascaded.size(), 2);
  const QSize space = window.mdi_area()->viewport()->size();
  for (QMdiSubWindow* child : cascaded) {
    EXPECT_FALSE(child->isMaximized());
    // Each cascaded window must be at least half the viewport in each direction, lie inside it,
    // and start lower and further right than the one before.
    EXPECT_GE(child->height(), space.height() / 2) << child->windowTitle().toStdString();
    EXPECT_GE(child->width(), space.width() / 2) << child->windowTitle().toStdString();
    EXPECT_TRUE(QRect(QPoint(0, 0), space).contains(child->geometry())) << child->windowTitle().toStdString();
  }
  EXPECT_GT(cascaded[1]->y(), cascaded[0]->y());
  EXPECT_GT(cascaded[1]->x(), cascaded[0]->x());
  ItemNamed(windows.items(), QStringLiteral("Cerrar &Todas"))->action()->trigger();
  EXPECT_TRUE(window.Children().empty());
}

// A level-1 user made by the tool holds no right: the table-work entries are disabled and the
// windows refuse to open however they are reached.
TEST_F(MainWindowTest, AUserWithoutRightsCannotReachTheTableWork) {
  Install();
  TFondoFijoMain& window = Start();
  window.widget()->show();
  window.BarMenu();
  auto cashier = std::make_shared<VUser>();
  cashier->Reset("CAJERO");
  cashier->OptionsDisable();
  AppData().Set("TAppUser", Value::FromObject(cashier));
  AppData().Set("lConected", Value::Logical(true));
  kit::XMenu& tools = window.menu_bar_object()->items()[4]->submenu();
  tools.RequestItemsState();
  kit::XMenuItem* reindex = ItemNamed(tools.items(), QStringLiteral("&Reindexar"));
  ASSERT_NE(reindex, nullptr);
  EXPECT_FALSE(reindex->enabled());
  // The disabled "&Reindexar" entry is tied to right 3.
  EXPECT_EQ(reindex->Get("nId_Check").number(), 3);
  kit::XMenu& system = ItemNamed(tools.items(), QStringLiteral("&Sistema"))->submenu();
  system.RequestItemsState();
  for (const char* entry : {"Instalación de Datos", "Normalización de Datos"}) {
    EXPECT_FALSE(ItemNamed(system.items(), QString::fromUtf8(entry))->enabled()) << entry;
  }
  auto drop_down = window.SubMenuSistema();
  drop_down->RequestItemsState();
  for (const char* entry : {"&Instalación de Datos", "&Normalización de Datos", "&Reindexar Datos"}) {
    EXPECT_FALSE(ItemNamed(drop_down->items()[0]->submenu().items(), QString::fromUtf8(entry))->enabled()) << entry;
  }

  // Opened by name all the same: one stop box each, and no table is touched.
  const std::string params_before = ReadBytes(Data("Params.dbf"));
  std::vector<QString> said;
  // This driver stays alive for the rest of the test; every refusal box is recorded and dismissed
  // with Esc.
  testing_support::BoxDriver boxes([&](QWidget* box) {
    said.push_back(BoxText(box));
    testing_support::PressEsc(box);
  });
  for (const int mode : {1, 2}) {
    Value args[] = {Value::Integer(mode), Value::Logical(false), window.SelfValue()};
    // Both installation modes, called by name, must refuse and return `kit::kResultNone`.
    EXPECT_EQ(xbase::CallFunction("VDBFINSTALL", args).number(), kit::kResultNone);
  }
  for (const auto& table_work : {std::shared_ptr<TFormMaintenance>(std::make_shared<TNormalize>()),
                                  std::shared_ptr<TFormMaintenance>(std::make_shared<TFrmReindex>())}) {
    // Each form refuses in `New`; `ShowModal` and `Close` are still called to check they cope with
    // a refused form.
    table_work->New(std::static_pointer_cast<kit::XControl>(window.shared_from_this()));
    EXPECT_TRUE(table_work->refused());
    table_work->ShowModal();
    table_work->Close(true);
  }
  // Four boxes: two from the installation calls and one from each form.
  ASSERT_EQ(said.size(), 4u);
  for (const QString& text : said) EXPECT_TRUE(text.contains(QStringLiteral("no tiene derecho"))) << text.toStdString();
  EXPECT_EQ(ReadBytes(Data("Params.dbf")), params_before);
  EXPECT_EQ(OpenAliases().size(), 5u) << "the shared tables stay open";
}

// The table work over this station's own open windows: one question; "No" keeps everything as it
// was, "Sí" closes the windows and the work opens.
TEST_F(MainWindowTest, TheTableWorkClosesThisStationsOwnWindowsAfterOneQuestion) {
  Install();
  TFondoFijoMain& window = Start();
  window.widget()->show();
  auto supervisor = std::make_shared<VUser>();
  supervisor->Reset("SUPERVISOR");
  AppData().Set("TAppUser", Value::FromObject(supervisor));
  window.Launch(std::make_shared<ChildWindow>("TPRIMERA"));
  // The "&No" round runs first so that the child window is still there for the "&Si" round.
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes);
    std::vector<QString> said;
    testing_support::BoxDriver boxes([&](QWidget* box) {
      said.push_back(BoxText(box));
      // The first box is the question about closing windows; a later box with "&Cerrar" is the
      // reindex window, and anything else gets Esc.
      if (said.size() == 1) return Click(box, yes ? QStringLiteral("&Si") : QStringLiteral("&No"));
      if (Button(box, QStringLiteral("&Cerrar")) != nullptr) return Click(box, QStringLiteral("&Cerrar"));
      testing_support::PressEsc(box);
    });
    auto reindex = std::make_shared<TFrmReindex>();
    reindex->New(std::static_pointer_cast<kit::XControl>(window.shared_from_this()));
    // Answering "&No" refuses the work and leaves the one child open; "&Si" closes it and lets the
    // work open.
    EXPECT_EQ(reindex->refused(), !yes);
    reindex->ShowModal();
    reindex->Close(true);
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said[0], QStringLiteral("Se cerrarán las ventanas abiertas. ¿Desea continuar?"));
    EXPECT_EQ(window.Children().size(), yes ? 0u : 1u);
    for (const QString& text : said) EXPECT_FALSE(text.contains(QStringLiteral("stack"))) << text.toStdString();
  }
}

// With the fund and concepts windows of this station open, "Reindexar" closes them after the
// question and rebuilds every index: no table is held by this station's own windows.
TEST_F(MainWindowTest, ReindexingWithThisStationsOwnListWindowsOpenRebuildsEveryTable) {
  Install();
  TFondoFijoMain& window = Start();
  window.widget()->show();
  auto supervisor = std::make_shared<VUser>();
  supervisor->Reset("SUPERVISOR");
  AppData().Set("TAppUser", Value::FromObject(supervisor));
  window.FondosFijos();
  funds::OpenConceptos(std::static_pointer_cast<TFondoFijoMain>(window.shared_from_this()));
  ASSERT_EQ(window.Children().size(), 2u);
  std::vector<QString> said;
  bool finished_all = false;
  QString log;
  bool reindexing = false;
  // The reindex window selects every table, proceeds, and is closed; any other box is recorded and
  // answered "&Si" when it can be.
  testing_support::BoxDriver boxes([&](QWidget* box) {
    if (IsNormalisation(box)) {  // the reindex window: every table, then close
      // The work lets events through while it runs, so the driver can reach this window again
      // during "&Proceder"; those calls return without acting.
      if (reindexing) return;  // the work runs (it lets events through)
      reindexing = true;
      Click(box, QStringLiteral("&Todos"));
      Click(box, QStringLiteral("&Proceder"));
      auto* list = box->findChild<QListWidget*>();
      // An empty selection after "&Proceder" is taken as every table having been done.
      finished_all = list != nullptr && list->selectedItems().isEmpty();
      if (auto* memo = box->findChild<QPlainTextEdit*>()) log = memo->toPlainText();
      reindexing = false;
      return Click(box, QStringLiteral("&Cerrar"));
    }
    said.push_back(BoxText(box));
    if (Button(box, QStringLiteral("&Si")) != nullptr) return Click(box, QStringLiteral("&Si"));
    testing_support::PressEsc(box);
  });
  window.BarMenu();
  kit::XMenu& tools = window.menu_bar_object()->items()[4]->submenu();
  tools.RequestItemsState();
  ItemNamed(tools.items(), QStringLiteral("&Reindexar"))->action()->trigger();
  // The only box besides the reindex window must be the single question about closing the windows.
  EXPECT_EQ(said, (std::vector<QString>{QStringLiteral("Se cerrarán las ventanas abiertas. ¿Desea continuar?")}));
  EXPECT_TRUE(finished_all) << log.toStdString();
  EXPECT_TRUE(window.Children().empty());
  EXPECT_EQ(OpenAliases().size(), 5u) << "the shared tables open again";
}

TEST_F(MainWindowTest, CatalogoConceptosOpensTheConceptsCatalogueOnce) {
  Install();
  TFondoFijoMain& window = Start();
  window.widget()->show();
  window.BarMenu();
  kit::XMenuItem* concepts = ItemNamed(window.menu_bar_object()->items()[1]->submenu().items(), QStringLiteral("&Conceptos"));
  ASSERT_NE(concepts, nullptr);
  // Triggered twice, it must still leave just one concepts window.
  concepts->action()->trigger();
  concepts->action()->trigger();
  ASSERT_EQ(window.Children().size(), 1u);
  EXPECT_EQ(window.Children()[0]->class_name(), "TCONCEPTOS");
  EXPECT_EQ(window.Children()[0]->caption(), QStringLiteral("Conceptos"));
  // Index 5 is "Ventanas", whose "Cerrar &Todas" closes the catalogue.
  ItemNamed(window.menu_bar_object()->items()[5]->submenu().items(), QStringLiteral("Cerrar &Todas"))->action()->trigger();
  EXPECT_TRUE(window.Children().empty());
}

// The main window as a user sees it after the start, with its company, menus, buttons and
// panels: build-test/screenshots/main_window.png (under xvfb-run with QT_QPA_PLATFORM=xcb).
TEST_F(MainWindowTest, ScreenshotOfTheMainWindowWithItsMenusButtonsAndPanels) {
  Install();
  // Split after \xED so that the hex escape ends before the following "a".
  WriteBytes(home_.path() / "FondoFijoV.Ini", "[EMPRESA]\r\nNombre=Papeler\xED" "a La Esperanza\r\n");
  kit::Application().Set("cVersion", Value::Text("1.0.0.1"));
  TFondoFijoMain& window = Start();
  window.widget()->show();
  // Maximised on a usual laptop screen, whatever screen the test has.
  window.widget()->setWindowState(Qt::WindowNoState);
  window.widget()->resize(1366, 768);
  auto supervisor = std::make_shared<VUser>();
  supervisor->Reset("SUPERVISOR");  // every right
  AppData().Set("TAppUser", Value::FromObject(supervisor));
  window.BarMenu();
  window.ButtonBar();
  window.BarState();
  window.MenuState();
  // Lets the bars and panels lay out before their texts are read and the window is grabbed.
  QApplication::processEvents();
  EXPECT_EQ(window.status_bar()->panels()[1].text, QStringLiteral("Papelería La Esperanza"));
  EXPECT_EQ(window.status_bar()->panels().size(), 8u);
  int shown_buttons = 0;
  // Counts only the visible buttons that are not separators; three are expected for the
  // supervisor.
  for (const auto& button : window.tool_bar()->buttons()) shown_buttons += !button->separator() && button->visible();
  EXPECT_EQ(shown_buttons, 3);
  EXPECT_EQ(testing_support::CutTexts(window.widget()), std::vector<std::string>());
  const std::filesystem::path folder = std::filesystem::path(FONDO_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(window.widget()->grab().save(QString::fromStdString((folder / "main_window.png").string())));
}

// The whole start from an empty home folder, as the program runs it: the unattended
// installation, the first supervisor, the login, the main window with its menus and buttons,
// and "&Salir", which ends the message loop.
TEST(MainWindowWalkTest, AnEmptyHomeInstallsAsksTheFirstSupervisorLogsInAndReachesTheMainWindow) {
  testing_support::QtApplication app;
  // No fixture here: `FirstStart` prepares the empty home and answers the first-start boxes, while
  // `RunMainWindow` runs the real message loop.
  funds_testing::FirstStart start;
  // Once the main window is up, the user looks at it and leaves.
  std::vector<QString> menus;
  int buttons = 0;
  QString user_panel;
  QTimer user;
  // A zero-interval timer fires from the message loop and polls until the main window is up. It
  // then stops itself, records what the user sees, and triggers "&Salir", which ends the loop.
  QObject::connect(&user, &QTimer::timeout, [&] {
    auto main = start.MainWindowUp();
    if (!main) return;
    user.stop();
    for (const auto& item : main->menu_bar_object()->items()) menus.push_back(item->text());
    for (const auto& button : main->tool_bar()->buttons()) buttons += !button->separator() && button->visible();
    // Panel 2 shows the logged-in user, here the supervisor just created.
    user_panel = main->status_bar()->panels()[2].text;
    main->menu_bar_object()->items()[0]->action()->trigger();  // "&Salir"
  });
  user.start(0);
  std::string refusal;
  // `RunMainWindow` returns 0 with no refusal only after the loop has ended through "&Salir".
  EXPECT_EQ(funds::RunMainWindow(refusal), 0);
  EXPECT_EQ(refusal, "");
  // The first start goes through the installation, the first-user question and the login, in that
  // order.
  EXPECT_EQ(start.steps(), (std::vector<std::string>{"Instalaci\xF3n Finalizada", "primer usuario", "acceso"}));
  EXPECT_FALSE(start.install_live());
  EXPECT_TRUE(start.install_owns_dialog());
  EXPECT_EQ(menus, (std::vector<QString>{QStringLiteral("&Salir"), QStringLiteral("&Catálogo"), QStringLiteral("&Diario"),
                                         QStringLiteral("&Reportes"), QStringLiteral("&Utilerías"),
                                         QStringLiteral("Ventanas")}));
  EXPECT_EQ(buttons, 3);
  EXPECT_EQ(user_panel, QStringLiteral("SUPERVISOR"));
  EXPECT_EQ(AppData().Get("oDBF").array().size(), 5u);
}

}  // namespace
