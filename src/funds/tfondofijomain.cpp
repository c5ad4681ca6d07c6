/*
 * The main frame of the fixed-fund application. At initialisation it sets lFondoFijo; at start,
 * UseDataBases opens the data. It asks before installing into an empty data folder that is not the
 * home one, finishes a pending update's normalisation and reindex, and binds each table from
 * CARGADBFS as AppData oDBF<alias>, retrying through normalisation. It then loads the company
 * fields. BarMenu, SubMenuSistema and ButtonBar build the menu bar, the "Sistema" popup and the
 * tool bar. Their OnCheckState rules come from the logged-in user's rights and, for some, the
 * lConected flag that UseDataBases adds last. Handlers reach the frame through weak pointers, so a
 * click after the frame is gone does nothing.
 */
#include "funds/tfondofijomain.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

#include "admin/table_dictionary.h"
#include "admin/table_work_gate.h"
#include "admin/tnormalize.h"
#include "admin/vdbfinstall.h"
#include "admin/vparameters.h"
#include "funds/fondofijo.h"
#include "funds/initsystem.h"
#include "funds/tconceptos.h"
#include "funds/tfondofijomovs.h"
#include "funds/tfondofijorconcepto.h"
#include "funds/tfondosfijos.h"
#include "funds/voucher_print.h"
#include "helpers/settings_files.h"
#include "helpers/vappdata.h"
#include "helpers/vcipherkeys.h"
#include "helpers/vencrypt.h"
#include "helpers/verrormanager.h"
#include "platform/kit/app/event_binding.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/app/x_application.h"
#include "platform/kit/data/dbf_dataset.h"
#include "platform/kit/data/ini_file.h"
#include "platform/kit/forms/mdi_cascade.h"
#include "platform/kit/forms/pictures.h"
#include "platform/kit/forms/x_imagelist.h"
#include "platform/kit/forms/x_menu.h"
#include "platform/os/debug_output.h"
#include "platform/os/process.h"
#include "platform/xbase/error.h"
#include "printing/tparamsformatos.h"
#include "printing/tparamslpt.h"
#include "screen/controls/tminicalculator.h"
#include "screen/controls/tprogressbar.h"
#include "screen/data/tdatasource.h"
#include "screen/data/tdbfdataset.h"
#include "screen/data/vdbuse.h"
#include "screen/dialogs/vmessage.h"
#include "screen/forms/tmenuitem.h"
#include "screen/forms/ttoolbar.h"
#include "shell/frame_settings.h"
#include "shell/logged_user.h"
#include "shell/rights_entries.h"
#include "shell/vacercade.h"
#include "shell/vusercontrol.h"

namespace {

using xbase::Value;

// kImageCount is also the image number of the fund button and of its right (kRightFundButton).
constexpr int kImageCount = 47;
constexpr int kImageSize = 32;

// A handler running `body` (errors pass on to the kit's boundary).
kit::Handler Do(std::function<void()> body) {
  // The block ignores its arguments and answers an empty Value.
  return kit::Handler::Block(Value::FromBlock(xbase::MakeNativeBlock([body = std::move(body)](std::span<const Value>) {
    body();
    return Value();
  })));
}

// An OnCheckState handler answering `rule`.
kit::Handler When(std::function<bool()> rule) {
  // The rule is asked on each call, so the answer follows the settings and rights current at that
  // moment.
  return kit::Handler::Block(Value::FromBlock(xbase::MakeNativeBlock(
      [rule = std::move(rule)](std::span<const Value>) { return Value::Logical(rule()); })));
}

// UseDataBases adds lConected as true only after its table loop. After an early return (no
// connection, or a refused installation) it is never added, and every entry that needs it stays
// disabled.
bool Connected() { return SettingIsOn("lConected"); }

// The rights that windows check and no menu entry or button of the rights tree carries, listed
// in the tree as leaves of "Otros Controles" so that a supervisor grants and withdraws each.
struct OtherControl {
  // The captions are raw code page 1252 bytes, passed unchanged to RightsEntry by the
  // OnItemsFromUser handler.
  const char* caption;  // code page 1252
  int right;
};
// The rights of the windows the menu bar and the tool bar open; each one is a box of the rights
// tree, and the entry asks for it before it opens anything.
constexpr int kRightSystemTools = 3;
// The fund button's right is the same number as its image.
constexpr int kRightFundButton = kImageCount;
constexpr int kRightConcepts = 48;
constexpr int kRightFundWindow = 49;
constexpr int kRightConceptsReport = 50;
constexpr int kRightMovementsReport = 51;

constexpr OtherControl kOtherControls[] = {
    {"Par\xE1metros", admin::kRightParameters},
    {"Instalaci\xF3n de Datos", admin::kRightInstall},
    {"Normalizaci\xF3n de Datos", admin::kRightNormalize},
    {"Edici\xF3n Directa en Cat\xE1logos (Supervisor)", 229},
    {"Elegir Impresora en la Vista Previa", 230},
};

// Whether the logged-in user holds the right `number`; no user, or any error, is false.
bool HoldsRight(int number) { return shell::LoggedUserHoldsRight(number); }

// The splash's progress bar, guarded: nothing happens without a splash.
void SplashProgress(const std::function<void(TProgressBar&)>& change) {
  // Errors are swallowed by the empty handler, so a progress update never stops the start.
  xbase::GuardedStep(
      [&] {
        if (auto splash = App_VelkoSoftware::Splash(); splash && splash->oProgressBar) change(*splash->oProgressBar);
      },
      [](const xbase::ErrorRef&) {});
}

// Shows `window` modally with `parent` as its parent, and answers the modal result.
int ShowModalOver(const std::shared_ptr<TForm>& window, const std::shared_ptr<kit::XControl>& parent) {
  // The result is read before Close(true), and the window is closed whatever the answer.
  window->New(parent);
  const int result = window->ShowModal();
  window->Close(true);
  return result;
}

// Asks `question` (code page 1252) with "&No" as the default answer. The splash, which stays
// above every other window, is hidden meanwhile so that the box is seen, and comes back after
// the answer unless its timer closed it.
bool AskOverSplash(const std::string& question) {
  const std::shared_ptr<vAcercade> splash = App_VelkoSoftware::Splash();
  QWidget* window = splash && !splash->closed() ? splash->widget() : nullptr;
  // The splash is hidden only if it was showing, so only then is it brought back. A splash already
  // closed by its timer is left alone.
  const bool hidden = window != nullptr && window->isVisible();
  if (hidden) window->hide();
  const bool yes = VMSGYESNO(kit::FromCp1252(question), QString(), kMsgDefaultNo);
  if (hidden) splash->ShowSplash();
  return yes;
}

// Whether the maintenance window finished every table of its list.
bool FinishedAll(const TFormMaintenance& window) {
  // A table still selected counts as unfinished. A window with no items answers true.
  for (int index = 0; index < window.ItemCount(); ++index) {
    if (window.IsSelected(index)) return false;
  }
  return true;
}

// Each state takes its picture from its own list. The disabled list already holds Disabled
// pixmaps, and the Disabled mode is asked of it again.
QIcon ToolIcon(const kit::XImageList& normal, const kit::XImageList& hot, const kit::XImageList& disabled, int number) {
  QIcon icon;
  icon.addPixmap(normal.image(number).pixmap(kImageSize, kImageSize), QIcon::Normal);
  icon.addPixmap(hot.image(number).pixmap(kImageSize, kImageSize), QIcon::Active);
  icon.addPixmap(disabled.image(number).pixmap(kImageSize, kImageSize, QIcon::Disabled), QIcon::Disabled);
  return icon;
}

// Starts the desktop's calculator; false when none is installed.
bool StartDesktopCalculator() {
  // The programs are tried in order, and the first that starts wins. When none starts,
  // SubMenuSistema falls back to the built-in calculator.
  for (const char* program : {"gnome-calculator", "kcalc", "galculator", "xcalc"}) {
    std::unique_ptr<os::Process> process;
    if (os::StartProgram(program, {}, process).ok()) return true;
  }
  return false;
}

}  // namespace

// Fills images 1 to 47. Every number shares the generic picture except 3, 5 and 47, which the
// "Sistema", "Salir" and "Fondo Fijo" buttons fetch by number. The disabled list takes each
// picture in Disabled mode.
kit::XImageList& ImageList(kit::XImageList& oList, bool lDisable) {
  for (int number = 1; number <= kImageCount; ++number) {
    QString name = QStringLiteral("bVelkoSoftware32");
    if (number == 3) name = QStringLiteral("bHerramientas");
    if (number == 5) name = QStringLiteral("bSalir");
    if (number == kImageCount) name = QStringLiteral("bFondoFijo32");
    const QPixmap picture = kit::PictureIcon(name).pixmap(kImageSize, kImageSize, lDisable ? QIcon::Disabled : QIcon::Normal);
    oList.Add(name, QIcon(picture));
  }
  return oList;
}

// Reads [Update] Alert from the descriptor, taking the first element when the read gives an array.
// Each '|' becomes CRLF, and control characters other than tab are dropped; for example "A|B\x07"
// becomes "A\r\nB". Anything other than text, or an error (which is logged), leaves the alert
// empty.
std::string UpdateAlertText(const std::string& descriptor) {
  std::string alert;
  xbase::GuardedStep(
      [&] {
        const Value read = DATAFROMINI(descriptor, Value::Text("Update"), Value::Text("Alert"));
        Value first = read;
        if (read.is_array()) first = read.array().empty() ? Value() : read.array().front();
        if (!first.is_text()) return;
        // Only the text: a downloaded file never brings markup or controls into the box.
        for (char c : first.text()) {
          if (c == '|') alert += "\r\n";
          else if (static_cast<unsigned char>(c) >= 32 || c == '\t') alert += c;
        }
      },
      [&](const xbase::ErrorRef& error) {
        alert.clear();
        os::DebugOutput("UpdateAlertText: " + ERRORCATCH(Value::FromObject(error)));
      });
  // A blank or whitespace-only alert falls back to the default text. The result is padded with
  // three CRLFs on each side.
  if (alert.find_first_not_of(" \t\r\n") == std::string::npos) alert = "Hay una nueva versi\xF3n disponible.";
  return "\r\n\r\n\r\n" + alert + "\r\n\r\n\r\n";
}

// The shipped dictionary is looked for under share/ of the application's folder.
TFondoFijoMain::TFondoFijoMain()
    : App_VelkoSoftware(Class()),
      shipped_dictionary_(QCoreApplication::applicationDirPath().toStdString() + "/share/Instalar.Velko") {
  // The application's rights entries (GetItemsFromUser): its root, then the other controls.
  SetEvent("OnItemsFromUser", kit::Handler::Block(Value::FromBlock(xbase::MakeNativeBlock([](std::span<const Value> args) {
             // Entries are appended to the array given as the second argument, or to a new one
             // when there is none, and the array is answered.
             Value entries = args.size() > 1 && args[1].is_array() ? args[1] : Value::NewArray();
             for (const OtherControl& control : kOtherControls) {
               entries.array().push_back(RightsEntry('i', 2, control.caption, control.right));
             }
             return entries;
           }))));
}

// Registers the data member oImagen1 and the methods SubMenuSistema and Salir, so that the
// framework reaches them by name. SubMenuSistema answers an empty Value when it builds no menu.
std::shared_ptr<const xbase::ClassInfo> TFondoFijoMain::Class() {
  static const auto info = [] {
    xbase::ClassBuilder<TFondoFijoMain> builder("TFONDOFIJOMAIN", App_VelkoSoftware::Class());
    builder.Data("oImagen1", xbase::MemberType::kAny);
    builder.Method("SubMenuSistema",
                   [](xbase::Object& self, std::span<const Value>) {
                     auto menu = static_cast<TFondoFijoMain&>(self).SubMenuSistema();
                     return menu ? Value::FromObject(menu) : Value();
                   })
        .Method("Salir", [](xbase::Object& self, std::span<const Value>) {
          static_cast<TFondoFijoMain&>(self).Salir();
          return Value();
        });
    return builder.Build();
  }();
  return info;
}

// TConceptos reads lFondoFijo to enable its "Fondo Fijo" tab.
void TFondoFijoMain::FormInitialize() { AppData().AddData("lFondoFijo", Value::Logical(true)); }

void TFondoFijoMain::UseDataBases() {
  // Holds the frame for the whole call, since modal windows below run event loops with the frame
  // as parent.
  auto keep_alive = shared_from_this();
  auto self = std::static_pointer_cast<kit::XControl>(keep_alive);
  SplashMessage("Enlazando Datos...");
  const Value source_value = Setting("oDataSource");
  auto data_source =
      source_value.is_object() ? std::dynamic_pointer_cast<TDbfDataSource>(source_value.object_ref()) : nullptr;
  // Without a connected data source no table is opened and lConected is never added.
  if (!data_source || !data_source->kit_source().lConnected) {
    os::DebugOutput("UseDataBases: sin conexi\xF3n al Servidor de Datos; no se abre ninguna tabla");
    return;
  }

  // 2. The first start. An empty data folder other than the home folder's own "Datos" may be
  // the empty mount point of a shared folder that is not mounted: tables installed there would
  // take the day's work away from the shared tables. The user is asked first, and a "No" ends
  // the start before anything of the installation (tables, dictionary, formats) is written.
  const Value tables = data_source->GetTables();
  // Only an empty array counts as an empty folder; any other answer from GetTables is not treated
  // as empty.
  const bool empty_folder = tables.is_array() && tables.array().empty();
  // An empty home "Datos" folder is installed into without asking.
  if (empty_folder && !IsHomeDataFolder(SettingText("DIR_Datos"))) {
    const DataFolderNames names = NameDataFolder();
    if (!AskOverSplash("La carpeta de datos " + names.quoted + " no tiene tablas " + names.entry +
                       ".\r\nSi es una carpeta compartida, revise que est\xE9 disponible en esta terminal antes de "
                       "continuar.\r\n\xBF" "Desea instalar en ella las tablas?")) {
      RefuseStart("No se instalaron las tablas en la carpeta de datos " + names.quoted +
                  ". El programa no puede iniciar.");
      return;
    }
  }
  const std::string dictionary = admin::DictionaryPath();
  std::error_code error;
  // The dictionary is copied only when it is missing and the shipped one exists. The error_code
  // overloads throw nothing, so a failed copy is only logged.
  if (!std::filesystem::exists(dictionary, error) && std::filesystem::exists(shipped_dictionary_, error)) {
    std::filesystem::copy_file(shipped_dictionary_, dictionary, error);
    if (error) os::DebugOutput("No se pudo copiar el diccionario de tablas: " + error.message());
  }
  // Runs on every start that reaches this point, whether or not the folder was empty.
  funds::InstallShippedFormats(funds::ShippedFolder());
  // The automatic installation runs for any empty folder, including the home one and a folder the
  // user agreed to.
  if (empty_folder) {
    auto install = VDBFInstall::Make(1);
    install->set_automatic(true);
    ShowModalOver(install, self);
  }

  // 3.
  Value pairs;
  // CARGADBFS fills pairs of [file, alias]. Their count becomes the progress range, and each table
  // below advances the bar by one.
  CARGADBFS(pairs);
  const int table_count = static_cast<int>(pairs.array().size());
  SplashProgress([&](TProgressBar& bar) {
    bar.SetValue(0);
    bar.widget()->show();
    bar.SetRange(table_count);
  });

  // 4. The update's normalisation and reindexing.
  xbase::GuardedStep(
      [&] {
        // Only a logical true starts the update step; any other value skips it.
        const Value reindex = AppData().Get("UpdateSys_Reindex");
        if (!(reindex.is_logical() && reindex.logical())) return;
        bool finished = true;
        for (const std::shared_ptr<TFormMaintenance>& window :
             {std::shared_ptr<TFormMaintenance>(std::make_shared<TNormalize>()),
              std::shared_ptr<TFormMaintenance>(std::make_shared<TFrmReindex>())}) {
          window->set_auto_normalize(true);
          window->New(self);
          window->Log("Finalizando Actualizaci\xF3n....");
          window->ShowModal();
          // The conjunction is taken after ShowModal, so the reindex window runs even when
          // normalisation left tables undone.
          finished = finished && FinishedAll(*window);
          window->Close(true);
        }
        // The INI flag goes back to .F. only when both windows finished every table, so an
        // interrupted update repeats at the next start.
        if (!finished) {
          os::DebugOutput("UseDataBases: la actualizaci\xF3n no termin\xF3 todas las tablas; [UpdateSys] Reindex sigue activo");
          return;
        }
        const std::string ini = HomePath(SettingText("cFileIni"));
        const os::Status written = kit::IniFile(ini).WriteString("UpdateSys", "Reindex", ".F.");
        if (!written.ok()) os::DebugOutput("UseDataBases: no se pudo escribir " + ini + ": " + written.ToString());
      },
      [](const xbase::ErrorRef&) {});

  // 5. The tables.
  const bool multi_branch = SettingIsOn("lMultiAlmacenes");
  // Each table is retried until it binds. In a multi-branch setup, a failure shows one info box
  // and moves on. Otherwise a normalisation window opens for that file, and the loop tries again
  // unless the user cancelled without finishing. Cancel with the list emptied, or any other
  // result, retries.
  for (const Value& pair : pairs.array()) {
    const std::string file = pair.array()[0].text();
    const std::string alias = pair.array()[1].text();
    for (;;) {
      std::shared_ptr<TDBFDataSet> dataset = VDBUSE(this, file, true, data_source, true);
      if (dataset) {
        const Value table = Value::FromObject(dataset);
        // Each table is reachable both as oDBF<alias> and as an element of the array oDBF.
        AppData().AddData("oDBF" + alias, table);
        Value list = AppData().Get("oDBF");
        if (!list.is_array()) list = Value::NewArray();
        list.array().push_back(table);
        AppData().Set("oDBF", list);
        break;
      }
      SplashMessage("Error al Enlazar!..." + file);
      if (multi_branch) {
        VMSGINFO(QStringLiteral("Debe usar el Método de Normalización de Datos."));
        break;
      }
      auto normalize = std::make_shared<TNormalize>();
      normalize->New(self);
      normalize->SetIndexFromDBF(file);
      normalize->Log("Error al Enlazar!..." + file);
      const int result = normalize->ShowModal();
      // Closed with "&Cerrar" after it normalised the table, the table is tried again too.
      const bool normalised = FinishedAll(*normalize);
      normalize->Close(true);
      if (result == kit::kResultCancel && !normalised) break;
    }
    // The bar advances whether or not the table bound.
    SplashProgress([](TProgressBar& bar) { bar.SetValue(bar.value() + 1); });
  }

  // 6.
  SplashMessage("Listo.");
  AppData().AddData("lConected", Value::Logical(true));

  // 7.
  CompanyFields();
}

// A missing or closed Params table is raised inside the guarded step, so it is only logged and no
// company field is set.
void TFondoFijoMain::CompanyFields() {
  xbase::GuardedStep(
      [&] {
        const Value params = Setting("oDBFParams");
        auto* table = params.is_object() ? dynamic_cast<TDBFDataSet*>(&params.object()) : nullptr;
        if (table == nullptr || !table->lOpen()) {
          throw xbase::Error(xbase::NewError(xbase::ErrorCode::kNoTable, "la tabla Params no est\xE1 abierta"));
        }
        kit::XDbfDataSet& dataset = table->engine();
        // A parameters save stopped before its end: the INI of that save is put in place or
        // dropped by the record Params holds, and its entries read again.
        const std::optional<std::string> ini = helpers::SettingsFilePath(helpers::SettingsFile::kApplication);
        // The EMPRESA and DESKTOP sections are read again only when FinishCompanyParametersSave
        // answers true.
        if (ini && admin::FinishCompanyParametersSave(dataset, *ini)) {
          for (const char* section : {"EMPRESA", "DESKTOP"}) DATAFROMINI(*ini, Value::Text(section));
        }
        const Value key = Value::Text(CompanyKey());
        for (const admin::CompanyMember& entry : admin::CompanyMembers()) {
          std::string field = entry.field;
          // CODPOSTAL falls back to COD_POSTAL when only the latter field exists.
          if (field == "CODPOSTAL" && !dataset.FieldExist(field) && dataset.FieldExist("COD_POSTAL")) field = "COD_POSTAL";
          const Value stored = dataset.FieldGet(field);
          // Each stored field is deciphered with the company key before it is stored as text under
          // its AppData member.
          AppData().AddData(entry.member, Value::Text(ReadCipheredField(stored, key)));
        }
      },
      [](const xbase::ErrorRef& error) {
        os::DebugOutput("UseDataBases: datos de la empresa: " + ERRORCATCH(Value::FromObject(error)));
      });
}

void TFondoFijoMain::FondosFijos() {
  // MissingTable answers the stop message (code page 1252) when a needed table was not opened; the
  // fund window is then not launched.
  if (const auto missing = TFondosFijos::MissingTable()) {
    VMSGSTOP(kit::FromCp1252(*missing));
    return;
  }
  Launch(std::make_shared<TFondosFijos>());
}

// Every handler reaches the frame through a weak pointer. modal wraps ShowModalOver, and item
// attaches an OnCheckState rule only when one is given.
void TFondoFijoMain::BarMenu() {
  auto bar = kit::CreateControl<kit::XMenuBar>(*this);
  std::weak_ptr<xbase::Object> weak = weak_from_this();
  auto frame = [weak] { return std::static_pointer_cast<TFondoFijoMain>(weak.lock()); };
  auto modal = [frame](std::function<std::shared_ptr<TForm>()> make) {
    return Do([frame, make = std::move(make)] {
      if (auto owner = frame()) ShowModalOver(make(), std::static_pointer_cast<kit::XControl>(owner));
    });
  };
  auto item = [](kit::XMenu& menu, const char* text, kit::Handler click, kit::Handler rule = {}) {
    auto entry = std::make_shared<TMenuItem>();
    entry->Create(menu, QString::fromUtf8(text));
    entry->SetEvent("OnClick", std::move(click));
    if (rule.assigned()) entry->SetEvent("OnCheckState", std::move(rule));
    return entry;
  };
  auto drop_down = [&](const char* text) {
    auto entry = std::make_shared<TMenuItem>();
    // The drop-down's own submenu gets the same title as its entry.
    entry->Create(*bar, QString::fromUtf8(text));
    entry->submenu().qmenu()->setTitle(QString::fromUtf8(text));
    return entry;
  };
  auto sub = [](kit::XMenu& menu, const char* text) {
    auto entry = std::make_shared<TMenuItem>();
    entry->Create(menu, QString::fromUtf8(text));
    return entry;
  };

  auto exit = std::make_shared<TMenuItem>();
  exit->Create(*bar, QStringLiteral("&Salir"));
  exit->SetEvent("OnClick", Do([frame] {
                   if (auto owner = frame()) owner->Salir();
                 }));

  // An entry under rights carries its number (the rights tree lists it) and is enabled only
  // while the logged-in user holds it, so that neither a click nor a key opens it otherwise.
  auto guarded = [](const std::shared_ptr<TMenuItem>& entry, int right, bool needs_connection) {
    // needs_connection is true only for "Reindexar", whose right 3 is the same number as
    // kRightSystemTools.
    entry->Set("nId_Check", Value::Integer(right));
    entry->SetEvent("OnCheckState",
                    When([right, needs_connection] { return (!needs_connection || Connected()) && HoldsRight(right); }));
    return entry;
  };
  guarded(item(drop_down("&Catálogo")->submenu(), "&Conceptos", Do([frame] {
                 if (auto owner = frame()) funds::OpenConceptos(owner);
               })),
          kRightConcepts, false);
  guarded(item(drop_down("&Diario")->submenu(), "&Fondo Fijo", Do([frame] {
                 if (auto owner = frame()) owner->FondosFijos();
               })),
          kRightFundWindow, false);
  auto reports = sub(drop_down("&Reportes")->submenu(), "&Fondo Fijo");
  // A query window is not built on a table given up at start.
  auto query = [frame](std::function<std::shared_ptr<kit::XForm>()> make) {
    return Do([frame, make = std::move(make)] {
      auto owner = frame();
      if (!owner) return;
      if (const auto missing = FundQueryWindow::MissingTable()) {
        VMSGSTOP(kit::FromCp1252(*missing));
        return;
      }
      owner->Launch(make());
    });
  };
  guarded(item(reports->submenu(), "&Conceptos", query([] { return std::make_shared<TFondoFijoRConcepto>(); })),
          kRightConceptsReport, false);
  guarded(item(reports->submenu(), "&Movimientos", query([] { return std::make_shared<TFondoFijoMovs>(); })),
          kRightMovementsReport, false);

  kit::XMenu& tools = drop_down("&Utilerías")->submenu();
  guarded(item(tools, "&Reindexar", modal([] { return std::make_shared<TFrmReindex>(); })), 3, true);
  // "Control de Usuarios" needs only a connection, not a right.
  item(tools, "Control de &Usuarios", Do([frame] {
         if (auto owner = frame()) OpenUserControl(std::static_pointer_cast<kit::XControl>(owner));
       }),
       When(Connected));
  auto system = sub(tools, "&Sistema");
  guarded(item(system->submenu(), "Instalación de Datos", modal([] { return VDBFInstall::Make(1); })), 132, false);
  guarded(item(system->submenu(), "Normalización de Datos", modal([] { return VDBFInstall::Make(2); })), 133, false);
  guarded(item(system->submenu(), "Parámetros", modal([] { return std::make_shared<TParametros>(); })),
          admin::kRightParameters, false);
  item(tools, "&Calculadora", Do([frame] {
         auto owner = frame();
         if (!owner) return;
         auto calculator = std::make_shared<TMiniCalculator>();
         calculator->New(std::static_pointer_cast<kit::XControl>(owner));
         QWidget* window = calculator->widget();
         const QRect area = owner->widget()->geometry();
         // The built-in calculator is centred on the frame's geometry before it is shown modally.
         window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
         calculator->ShowModal();
         calculator->Close(true);
       }));

  auto windows_item = drop_down("Ventanas");
  kit::XMenu& windows = windows_item->submenu();
  auto mdi = [frame]() -> QMdiArea* {
    auto owner = frame();
    return owner ? owner->mdi_area() : nullptr;
  };
  item(windows, "&Mosaico", Do([mdi] {
         if (QMdiArea* area = mdi()) area->tileSubWindows();
       }));
  item(windows, "&Cascada", Do([mdi] {
         if (QMdiArea* area = mdi()) kit::CascadeSubWindows(*area);
       }));
  auto next = item(windows, "&Siguiente\tCtrl+F6", Do([mdi] {
                     if (QMdiArea* area = mdi()) area->activateNextSubWindow();
                   }));
  // The shortcut is set on the action itself; the "\tCtrl+F6" in the text only displays it.
  // WindowShortcut scopes it to this window.
  next->action()->setShortcut(QKeySequence(QStringLiteral("Ctrl+F6")));
  next->action()->setShortcutContext(Qt::WindowShortcut);
  auto separator = std::make_shared<TMenuItem>();
  // The entries below this separator are fixed; the numbered window list is appended after them
  // each time the menu opens.
  separator->Create(windows, QString(), true);
  item(windows, "Cerrar &Todas", Do([frame] {
         if (auto owner = frame()) {
           for (const auto& child : owner->Children()) child->Close();
         }
       }));
  // The open windows, numbered, the active one checked, listed afresh each time the menu opens.
  QMenu* list_menu = windows.qmenu();
  // Before each showing, the actions marked with the fondo_window property are removed, which
  // leaves the fixed entries alone. The list is then rebuilt from the open subwindows, numbered
  // from 1; with three windows open, the entries read "&1 …", "&2 …" and "&3 …". deleteLater is
  // used because an old action may still be in use while the menu handles its signals.
  QObject::connect(list_menu, &QMenu::aboutToShow, list_menu, [list_menu, frame] {
    for (QAction* action : list_menu->actions()) {
      if (action->property("fondo_window").isValid()) {
        list_menu->removeAction(action);
        action->deleteLater();
      }
    }
    auto owner = frame();
    if (!owner || owner->mdi_area() == nullptr) return;
    QMdiArea* area = owner->mdi_area();
    const QList<QMdiSubWindow*> open = area->subWindowList();
    for (qsizetype index = 0; index < open.size(); ++index) {
      QMdiSubWindow* window = open[index];
      QAction* action = list_menu->addAction(QStringLiteral("&%1 %2").arg(index + 1).arg(window->windowTitle()));
      action->setProperty("fondo_window", true);
      action->setCheckable(true);
      action->setChecked(window == area->activeSubWindow());
      // The connection is tied to the area, so it drops if the area goes.
      QObject::connect(action, &QAction::triggered, area, [area, window] { area->setActiveSubWindow(window); });
    }
  });

  SetMenuBar(bar);
  // The bar is stored as oMenu, so that xbase code reaches it by name.
  Set("oMenu", bar->SelfValue());
}

// Unlike BarMenu, every entry under a right here also needs a connection. An entry given right 0
// gets no rule at all.
std::shared_ptr<kit::XMenu> TFondoFijoMain::SubMenuSistema() {
  auto menu = std::make_shared<kit::XMenu>(*this);
  std::weak_ptr<xbase::Object> weak = weak_from_this();
  auto frame = [weak] { return std::static_pointer_cast<TFondoFijoMain>(weak.lock()); };
  auto item = [&](kit::XMenu& into, const char* text, std::function<void()> click, int right) {
    auto entry = std::make_shared<TMenuItem>();
    entry->Create(into, QString::fromUtf8(text));
    entry->SetEvent("OnClick", Do(std::move(click)));
    if (right > 0) {
      entry->Set("nId_Check", Value::Integer(right));
      entry->SetEvent("OnCheckState", When([right] { return Connected() && HoldsRight(right); }));
    }
    return entry;
  };
  auto modal = [frame](std::function<std::shared_ptr<TForm>()> make) {
    return [frame, make = std::move(make)] {
      if (auto owner = frame()) ShowModalOver(make(), std::static_pointer_cast<kit::XControl>(owner));
    };
  };
  auto upkeep = std::make_shared<TMenuItem>();
  upkeep->Create(*menu, QStringLiteral("&Mantenimiento"));
  kit::XMenu& maintenance = upkeep->submenu();
  item(maintenance, "&Parámetros", modal([] { return std::make_shared<TParametros>(); }), admin::kRightParameters);
  // A separator between "Parámetros" and the data tools.
  std::make_shared<TMenuItem>()->Create(maintenance, QString(), true);
  item(maintenance, "&Instalación de Datos", modal([] { return VDBFInstall::Make(1); }), 132);
  item(maintenance, "&Normalización de Datos", modal([] { return std::make_shared<TNormalize>(); }), 133);
  item(maintenance, "&Reindexar Datos", modal([] { return std::make_shared<TFrmReindex>(); }), 3);
  item(*menu, "&Impresoras", modal([] { return std::make_shared<TParamsLPT>(); }), 3);
  item(*menu, "&Formátos de Impresión", modal([] { return std::make_shared<TParamsFormatos>(); }), 3);
  std::make_shared<TMenuItem>()->Create(*menu, QString(), true);
  item(*menu, "&Calculadora", [frame] {
         // The desktop calculator is preferred; the built-in one opens only when none starts, and
         // without a parent if the frame is gone.
         if (StartDesktopCalculator()) return;
         auto owner = frame();
         auto calculator = std::make_shared<TMiniCalculator>();
         calculator->New(owner ? std::static_pointer_cast<kit::XControl>(owner) : nullptr);
         calculator->ShowModal();
         calculator->Close(true);
       }, 0);
  // Each time it opens, the rules are asked again (RequestItemsState on aboutToShow).
  // An upper item with a submenu is enabled while any of its entries may be.
  return menu;
}

// Without a tool bar nothing is built. Three image lists give the normal, hot and disabled icons;
// the normal and hot lists are filled alike.
void TFondoFijoMain::ButtonBar() {
  TToolBar* bar = tool_bar();
  if (bar == nullptr) return;
  kit::XImageList normal, hot, disabled;
  ImageList(normal, false);
  ImageList(hot, false);
  ImageList(disabled, true);
  QToolBar* tools = bar->tool_bar();
  tools->setIconSize(QSize(kImageSize, kImageSize));
  const bool captions = SettingIsOn("CONFIG_BarNombres");
  std::weak_ptr<xbase::Object> weak = weak_from_this();
  auto frame = [weak] { return std::static_pointer_cast<TFondoFijoMain>(weak.lock()); };

  // Each button carries its image number as nID_Check, its tip in code page 1252 as cID_Check, and
  // lHide. show_caption chooses between text under the icon and the icon alone.
  auto add = [&](const char* caption, int image, const char* tip, std::function<void()> click, kit::Handler rule,
                 bool hide, bool show_caption) {
    auto button = std::make_shared<TToolButton>();
    button->Create(*bar);
    button->SetText(QString::fromUtf8(caption));
    button->action()->setIcon(ToolIcon(normal, hot, disabled, image));
    button->action()->setToolTip(QString::fromUtf8(tip));
    button->Set("nID_Check", Value::Integer(image));
    button->Set("cID_Check", Value::Text(kit::ToCp1252(QString::fromUtf8(tip))));
    button->Set("lHide", Value::Logical(hide));
    button->SetEvent("OnClick", Do(std::move(click)));
    button->SetEvent("OnCheckState", std::move(rule));
    if (auto* widget = qobject_cast<QToolButton*>(button->button_widget())) {
      widget->setToolButtonStyle(show_caption ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    }
    return button;
  };
  auto separator = [&] {
    auto gap = std::make_shared<TToolButton>();
    gap->Create(*bar, true);
  };

  std::weak_ptr<xbase::Object> weak_frame = weak_from_this();
  add(
      "&Fondo Fijo", kImageCount, "Fondo Fijo",
      [weak_frame] {
        if (auto owner = std::static_pointer_cast<TFondoFijoMain>(weak_frame.lock())) owner->FondosFijos();
      },
      When([] { return Connected() && HoldsRight(kRightFundButton); }), true, captions);
  separator();
  auto system = add(
      "S&istema", 3, "Herramientas del Sistema",
      [weak_frame] {
        if (auto owner = std::static_pointer_cast<TFondoFijoMain>(weak_frame.lock())) {
          owner->Launch(std::make_shared<TParametros>());
        }
      },
      When([] { return Connected() && HoldsRight(kRightSystemTools); }), false, captions);
  // Kept as a member because the QMenu is only pointed to by the action; dropping system_menu_
  // would leave the button without its popup.
  system_menu_ = SubMenuSistema();
  system->action()->setMenu(system_menu_->qmenu());
  // With MenuButtonPopup, a click on the button launches Parámetros, and the arrow opens the
  // "Sistema" menu.
  if (auto* widget = qobject_cast<QToolButton*>(system->button_widget())) widget->setPopupMode(QToolButton::MenuButtonPopup);
  separator();
  add("&Salir", 5, "Salir del Sistema",
      [frame] {
        if (auto owner = frame()) owner->Salir();
      },
      When([frame] {
        auto owner = frame();
        return owner && owner->Children().empty();
      }),
      false, true);
  // Widens the bar by 100 pixels, keeping its position and height.
  bar->SetBounds(bar->widget()->x(), bar->widget()->y(), bar->widget()->width() + 100, bar->widget()->height());

  // The update notice comes after the bar is built, so it shows over a complete frame.
  UpdateNotice();
}

void TFondoFijoMain::UpdateNotice() {
  // The notice is shown only when lUpdateVS is on and the logged-in user is a supervisor.
  if (!SettingIsOn("lUpdateVS") || !shell::LoggedUserIsSupervisor()) return;
  const std::string text = UpdateAlertText(HomePath(SettingText("DIR_Sistema") + SettingText("cUpdateFile")));
  VMSGWARNING(kit::FromCp1252(text));
}

void TFondoFijoMain::Salir() {
  // When CONFIG_Salir is on, a "No" keeps the application open; otherwise it closes without
  // asking.
  if (SettingIsOn("CONFIG_Salir") && !VMSGYESNO(QStringLiteral("¿ Desea salir de la Aplicación ?"))) return;
  Close();
}
