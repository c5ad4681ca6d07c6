/*
 * Builds the framework's main MDI frame and registers it with the xbase class system so that its
 * members and methods can be reached by name. CreateForm runs from within TForm::New. It loads the
 * settings and the SQL driver, sizes and maximises the window, binds the frame's events to its own
 * methods, and creates the menu bar, the optional rebar with its tool bar, and the status bar. The
 * rest of New checks refusal_, then opens the splash, creates the data sources, the desktop
 * picture and the status bar panels, and raises the init events. A non-empty refusal_ stops
 * construction at either check. The panel numbers are stored in AppData and in members for other
 * code to use.
 */
#include "shell/app_velkosoftware.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMdiArea>
#include <QScreen>
#include <QShortcut>
#include <QToolBar>

#include "helpers/vappdata.h"
#include "helpers/vtoolsdisk.h"
#include "helpers/vtoolsnumber.h"
#include "platform/kit/app/error_handler.h"
#include "platform/kit/app/font_map.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/app/x_application.h"
#include "platform/kit/app/x_help.h"
#include "platform/kit/data/text_query.h"
#include "platform/kit/forms/pictures.h"
#include "platform/kit/forms/x_container.h"
#include "platform/kit/forms/x_imagelist.h"
#include "platform/kit/forms/x_menu.h"
#include "platform/kit/print/print_classes.h"
#include "platform/kit/print/x_printer.h"
#include "platform/os/codepage.h"
#include "platform/os/debug_output.h"
#include "platform/os/path.h"
#include "platform/xbase/error.h"
#include "platform/xbase/registry.h"
#include "screen/data/connect.h"
#include "screen/data/tdatasource.h"
#include "screen/data/vdbuse.h"
#include "screen/dialogs/vmessage.h"
#include "screen/forms/tstatusbar.h"
#include "screen/forms/ttoolbar.h"
#include "shell/broadcast_notes.h"
#include "shell/frame_settings.h"
#include "shell/sql_driver.h"

namespace {

using xbase::Value;

// The status bar's pictures, positions 1 to 11 of its image list.
constexpr std::string_view kStatusPictures[] = {
    "bDate",           "bPCNet",          "bFactory",           "bVelkoSoftwareCBB", "bUserGeneral", "bUserManager",
    "bUserOwner",      "bUserAdministrator", "bUserSupervisor", "bUserMsg",          "bClock19"};

// Offset from the first panel ActiveStatusBar adds, used as a 1-based item number: with no earlier
// panels and Cargo 0, oTBUpdate is 6, and StatusPanel(6) gives index 5, the "Ver.:" panel.
constexpr int kVersionPanel = 6;

// Wraps a no-argument member function as a named xbase method that ignores its arguments and
// answers nil. The static_cast relies on the method being registered only on this class's builder.
template <void (App_VelkoSoftware::*step)()>
xbase::MethodFunction Step() {
  // The call goes through a pointer to member, so a virtual hook such as UseDataBases reaches a
  // subclass's override.
  return [](xbase::Object& self, std::span<const Value>) {
    (static_cast<App_VelkoSoftware&>(self).*step)();
    return Value();
  };
}

// Same as Step, but forwards the member function's Value as the method's answer.
template <Value (App_VelkoSoftware::*list)()>
xbase::MethodFunction List() {
  return [](xbase::Object& self, std::span<const Value>) { return (static_cast<App_VelkoSoftware&>(self).*list)(); };
}

}  // namespace

// Delegates with this class's own ClassInfo; a subclass passes its own info through the second
// constructor instead.
App_VelkoSoftware::App_VelkoSoftware() : App_VelkoSoftware(Class()) {}

App_VelkoSoftware::App_VelkoSoftware(std::shared_ptr<const xbase::ClassInfo> info)
    : TForm(Kind::kMdiFrame, std::move(info)) {}

App_VelkoSoftware::~App_VelkoSoftware() = default;

std::shared_ptr<const xbase::ClassInfo> App_VelkoSoftware::Class() {
  // Built once in a function-local static, so every call answers the same ClassInfo object.
  static const auto info = [] {
    // Derived from TForm's class, so TForm's members and methods stay reachable under this class
    // name.
    xbase::ClassBuilder<App_VelkoSoftware> builder("APP_VELKOSOFTWARE", TForm::Class());
    // Declared untyped; the code below and subclasses read and write them with Get and Set by
    // these exact names.
    for (auto name : {"oReBar1", "oToolBar1", "oStatusBar1", "oLabelBand", "oTBUpdate", "oTimerTimbre",
                      "oExplorerBarDashBoard", "oPanelDashboard", "oDashbUserItem", "oDashbUserName", "oMenu"}) {
      builder.Data(name, xbase::MemberType::kAny);
    }
    for (auto name : {"aToolBarItems", "aMenuItems", "aTBImages"}) builder.Data(name, xbase::MemberType::kAny);
    // Argument-free steps use Step or List; the methods that take arguments have their own
    // lambdas, each checking the arguments before it casts them.
    builder.Method("FormInitialize", Step<&App_VelkoSoftware::FormInitialize>())
        .Method("UseDataBases", Step<&App_VelkoSoftware::UseDataBases>())
        .Method("BarMenu", Step<&App_VelkoSoftware::BarMenu>())
        .Method("ButtonBar", Step<&App_VelkoSoftware::ButtonBar>())
        .Method("UpdateCheck", Step<&App_VelkoSoftware::UpdateCheck>())
        .Method("UpdateSysDisable", Step<&App_VelkoSoftware::UpdateSysDisable>())
        .Method("UpdateTimbreDisable", Step<&App_VelkoSoftware::UpdateTimbreDisable>())
        .Method("SQLCreate", Step<&App_VelkoSoftware::SQLCreate>())
        .Method("Sets", Step<&App_VelkoSoftware::Sets>())
        .Method("DataSourceCreate", Step<&App_VelkoSoftware::DataSourceCreate>())
        .Method("AdoDataSourceCreate",
                [](xbase::Object& self, std::span<const Value> args) {
                  // A missing argument, a non-object argument, or an object that is not an
                  // XComponent does nothing and answers nil.
                  if (!args.empty() && args[0].is_object()) {
                    if (auto* source = dynamic_cast<kit::XComponent*>(&args[0].object())) {
                      static_cast<App_VelkoSoftware&>(self).AdoDataSourceCreate(*source);
                    }
                  }
                  return Value();
                })
        .Method("App_VCreate", Step<&App_VelkoSoftware::App_VCreate>())
        .Method("StatusBar1Create", Step<&App_VelkoSoftware::StatusBar1Create>())
        .Method("ActiveStatusBar",
                [](xbase::Object& self, std::span<const Value> args) {
                  auto& frame = static_cast<App_VelkoSoftware&>(self);
                  kit::XStatusBar* bar = frame.status_bar();
                  // An object argument that is not an XStatusBar leaves bar null, so nothing
                  // happens; the frame's own bar is used only when no object argument is given.
                  if (!args.empty() && args[0].is_object()) bar = dynamic_cast<kit::XStatusBar*>(&args[0].object());
                  if (bar != nullptr) frame.ActiveStatusBar(*bar);
                  return Value();
                })
        .Method("FormShow", Step<&App_VelkoSoftware::FormShow>())
        .Method("FormSize", Step<&App_VelkoSoftware::FormSize>())
        .Method("Launch",
                [](xbase::Object& self, std::span<const Value> args) {
                  if (args.empty() || !args[0].is_object()) return Value();
                  // A shared pointer is taken, so the window stays alive while Launch builds it;
                  // any object that is not an XForm is ignored.
                  auto window = std::dynamic_pointer_cast<kit::XForm>(args[0].object_ref());
                  // unique is false only when a second argument is a logical false: Launch(form)
                  // and Launch(form, 5) both give true.
                  const bool unique = args.size() < 2 || !args[1].is_logical() || args[1].logical();
                  if (window) static_cast<App_VelkoSoftware&>(self).Launch(window, unique);
                  return Value();
                })
        .Method("GetItemsMenu", List<&App_VelkoSoftware::GetItemsMenu>())
        .Method("GetItemsToolBar", List<&App_VelkoSoftware::GetItemsToolBar>())
        .Method("GetItemsFromUser", List<&App_VelkoSoftware::GetItemsFromUser>())
        .Method("BarState", Step<&App_VelkoSoftware::BarState>())
        .Method("MenuState", Step<&App_VelkoSoftware::MenuState>())
        .Method("WMKeyDown",
                [](xbase::Object& self, std::span<const Value> args) {
                  // A missing or non-number key becomes 0, which WMKeyDown ignores; the answer is
                  // always 0.
                  const int key = !args.empty() && args[0].is_number() ? static_cast<int>(args[0].number()) : 0;
                  return Value::Integer(static_cast<App_VelkoSoftware&>(self).WMKeyDown(key));
                })
        .Method("ShowHelp",
                [](xbase::Object& self, std::span<const Value> args) {
                  // Without an argument a nil Value is passed, which makes ShowHelp open the help
                  // contents.
                  static_cast<App_VelkoSoftware&>(self).ShowHelp(args.empty() ? Value() : args[0]);
                  return Value();
                })
        .Method("SysDate", Step<&App_VelkoSoftware::SysDate>())
        .Method("AppInfo",
                [](xbase::Object& self, std::span<const Value>) {
                  return Value::Text(static_cast<App_VelkoSoftware&>(self).AppInfo());
                })
        .Method("ImageClick", Step<&App_VelkoSoftware::ImageClick>())
        .Method("UsersOnLine", Step<&App_VelkoSoftware::UsersOnLine>())
        .Method("Close", [](xbase::Object& self, std::span<const Value> args) {
          // Only an explicit logical true skips the question; any other argument asks.
          const bool dont_ask = !args.empty() && args[0].is_logical() && args[0].logical();
          return Value::Logical(static_cast<App_VelkoSoftware&>(self).Close(dont_ask));
        });
    return builder.Build();
  }();
  return info;
}

void App_VelkoSoftware::New(const std::shared_ptr<kit::XControl>& parent) {
  // TForm::New builds the window through CreateForm before any of the checks below run.
  TForm::New(parent);
  // DataFolderRefusal is consulted only for the DBFCDX back end, and only when StartRefusal found
  // nothing.
  refusal_ = StartRefusal();
  if (refusal_.empty() && SettingText("RDD") == "DBFCDX") refusal_ = DataFolderRefusal();
  // A refused frame logs the reason, converted from code page 1252 to UTF-8, and builds nothing
  // more; FormShow later sees refusal_ and ends the run.
  if (!refusal_.empty()) {
    os::DebugOutput(os::Cp1252ToUtf8(refusal_));
    return;
  }
  // The splash opens first so that DataSourceCreate's SplashMessage calls have somewhere to show
  // their text.
  OpenSplash();
  DataSourceCreate();
  App_VCreate();
  StatusBar1Create();
  // Panels are added after StatusBar1Create has filled the image list the panels' image numbers
  // refer to.
  if (kit::XStatusBar* bar = status_bar()) ActiveStatusBar(*bar);
  // OnAppInit is bound to UseDataBases in CreateForm. In multi-company mode it is not raised here,
  // so no tables are opened at this point.
  if (!SettingIsOn("lMultiEmpresas")) RaiseEvent("OnAppInit");
  // Checked again because a hook run by OnAppInit may have called RefuseStart. In that case the
  // splash is released, since FormShow will not reach its own ReleaseSplash.
  if (!refusal_.empty()) {
    os::DebugOutput(os::Cp1252ToUtf8(refusal_));
    ReleaseSplash();
    return;
  }
  RaiseEvent("OnPostAppInit");
  // Each text name in aTBImages is added after the fixed status pictures, under that name; entries
  // that are not text are skipped.
  if (kit::XStatusBar* bar = status_bar()) {
    const Value names = Get("aTBImages");
    if (names.is_array()) {
      for (const Value& name : names.array()) {
        if (name.is_text()) bar->image_list().Add(kit::FromCp1252(name.text()), kit::PictureIcon(kit::FromCp1252(name.text())));
      }
    }
  }
}

void App_VelkoSoftware::SQLCreate() {
  std::shared_ptr<Connect> driver = SqlDriverFromSettings();
  // A null driver stores nil, so AppData:oSQLDriver never holds a driver from an earlier call.
  AppData().Set("oSQLDriver", driver ? Value::FromObject(driver) : Value());
}

void App_VelkoSoftware::CreateForm() {
  RunInitSystem();
  // The back end and the system folder are known from here on.
  SQLCreate();
  // Runs after the settings and the driver are known, because building the form reads them.
  TForm::CreateForm();
  LoadCompanyIni();
  // Any error while reading or storing the company code is swallowed, which leaves MultiEmpresa as
  // it was.
  xbase::GuardedStep(
      [&] {
        const Value code = AppData().Get("EMPRESA_MultiEmpresa");
        // Nil and empty text are skipped; any other value is stored as trimmed text.
        if (!(code.is_text() && code.text().empty()) && !code.is_nil()) {
          AppData().Set("MultiEmpresa", Value::Text(TrimmedText(code)));
        }
      },
      [](const xbase::ErrorRef&) {});
  // Runs after the company INI, so that the switches it reads (lPDFButton, lMailButton) include
  // the company's values.
  Sets();

  QWidget* window = widget();
  const Value caption = Setting("cApplication");
  if (caption.is_text()) SetCaption(kit::FromCp1252(caption.text()));
  QFont font = kit::MakeFont({QStringLiteral("MS Sans Serif"), 8});
  font.setWeight(QFont::Normal);
  window->setFont(font);
  // Used only when there is no primary screen.
  QRect available(0, 0, 1024, 768);
  if (QScreen* screen = QGuiApplication::primaryScreen()) available = screen->availableGeometry();
  // Without a window manager a maximise request is not honoured: the frame starts at the
  // screen's available size, and maximised where a manager exists.
  window->setGeometry(available);
  window->setWindowState(Qt::WindowMaximized);
  mdi_area()->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdi_area()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

  // shared_from_this requires that the frame is already owned by a std::shared_ptr, as the header
  // requires for New.
  auto self = shared_from_this();
  // Events are bound by method name, so each one dispatches through the registered methods above.
  SetEvent("OnSize", self, "FormSize");
  SetEvent("OnShow", self, "FormShow");
  SetEvent("OnInitialize", self, "FormInitialize");
  SetEvent("OnAppInit", self, "UseDataBases");
  XForm::SetMainForm(std::static_pointer_cast<kit::XForm>(self));
  AppData().Set("oMainForm", SelfValue());

  auto menu = kit::CreateControl<kit::XMenuBar>(*this);
  Set("oMenu", menu->SelfValue());

  // In dashboard mode no rebar or tool bar exists; rebar() and tool_bar() then answer null, and
  // their callers check for that.
  if (!SettingIsOn("lDashboard")) {
    const bool captions = SettingIsOn("CONFIG_BarNombres");
    const int client_width = window->width();
    auto rebar = kit::CreateControl<kit::XReBar>(*this);
    rebar->image_list()->Add(QStringLiteral("bDateTime"), kit::PictureIcon(QStringLiteral("bDateTime")));
    // With captions under the icons the band is 58 high; with icons only it is 40, and the tool
    // bar 38.
    rebar->SetBounds(0, 0, client_width, captions ? 58 : 40);
    auto bar = std::make_shared<TToolBar>();
    bar->Create(*rebar);
    // Leaves 65 pixels at the right but never goes below 100: a width of 1024 gives 959, and a
    // width of 150 gives 100.
    bar->SetBounds(2, 1, std::max(client_width - 65, 100), captions ? 58 : 38);
    QToolBar* tool_bar = bar->tool_bar();
    tool_bar->setIconSize(QSize(24, 24));
    tool_bar->setToolButtonStyle(captions ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    tool_bar->setStyleSheet(captions ? QStringLiteral("QToolButton { min-width: 48px; min-height: 50px; }")
                                     : QStringLiteral("QToolButton { min-width: 36px; min-height: 36px; }"));
    Set("oReBar1", rebar->SelfValue());
    Set("oToolBar1", bar->SelfValue());
  }
  auto status = std::make_shared<TStatusBar>();
  status->Create(*this);
  status->SetBounds(0, 304, 603, 24);
  Set("oStatusBar1", status->SelfValue());

  // Only the file name of the executable, without its folder, is stored, in code page 1252.
  AppData().Set("cAppExeName", Value::Text(kit::ToCp1252(QFileInfo(QCoreApplication::applicationFilePath()).fileName())));

  // F1 anywhere in the frame, its children included.
  auto* help_key = new QShortcut(QKeySequence(Qt::Key_F1), window);
  // WindowShortcut makes F1 fire while the focus is in any widget of this window, MDI children
  // included.
  help_key->setContext(Qt::WindowShortcut);
  // A weak pointer, so the shortcut does not keep the frame alive; once the frame is gone, F1 does
  // nothing.
  std::weak_ptr<xbase::Object> weak_self = weak_from_this();
  QObject::connect(help_key, &QShortcut::activated, window, [weak_self] {
    if (auto frame = std::static_pointer_cast<App_VelkoSoftware>(weak_self.lock())) {
      // kF1Key is the key WMKeyDown tests for, so this shows the help contents.
      kit::RunAtBoundary([&] { frame->WMKeyDown(kF1Key); });
    }
  });
}

void App_VelkoSoftware::Sets() {
  VSETS();
  kit::XApplication& application = kit::Application();
  // The help object is created only once; later calls keep an existing oHelp. A missing file is
  // only logged, and ShowHelp then returns without showing anything.
  if (application.Get("oHelp").is_nil()) {
    const std::string path = HelpFilePath();
    if (os::Env::Default()->FileExists(path)) {
      application.Set("oHelp", Value::FromObject(std::make_shared<kit::XHelp>(path)));
    } else {
      os::DebugOutput("Ayuda: no existe el archivo " + path + "; el programa sigue sin ayuda");
    }
  }
  application.SetUseReturn(true);
  const Value export_info = kit::Printer()->Get("oExportInfo");
  export_info.object().Set("lImgPDFButton", Value::Logical(SettingIsOn("lPDFButton")));
  export_info.object().Set("lMailButton", Value::Logical(SettingIsOn("lMailButton")));
}

void App_VelkoSoftware::DataSourceCreate() {
  SplashMessage("Enlazando Servidor de Datos...");
  // A web connection requested with a URL is switched off and the user is told, but the start
  // continues.
  if (SettingIsOn("lWebConnect") && !SettingText("WEBDATA_URL").empty()) {
    // The web link is not part of this system: the start goes on without it.
    AppData().Set("lWebConnect", Value::Logical(false));
    VMSGINFO(QStringLiteral("Error al Enlazar al Servidor Web."));
    os::DebugOutput("DataSourceCreate: no hay enlace al servidor web en este sistema");
  }
  // The catalogue files of the tax authority, read as tables through a text data source.
  auto catalogues = std::make_shared<kit::XTextDataSource>(helpers::NativeFileName(SettingText("DIR_CatSAT")));
  // Bound before Create, so AdoDataSourceCreate fills cConnect while the source is being created.
  catalogues->SetEvent("OnCreate", shared_from_this(), "AdoDataSourceCreate");
  catalogues->Create();
  AppData().Set("oADODataSourceText", Value::FromObject(catalogues));
  auto query = std::make_shared<kit::XTextQuery>(catalogues);
  query->Set("cProcess", Value::Text("GENERAL"));
  query->Set("nLockType", Value::Integer(3));
  query->Create();
  AppData().Set("oSQLQueryText", Value::FromObject(query));
  // The DBF data sources exist only for the DBFCDX back end: the main one, plus one on the system
  // folder and one on the temp folder. For other back ends DataConnected finds no oDataSource and
  // reports connected.
  if (SettingText("RDD") == "DBFCDX") {
    AppData().Set("oDataSource", Value::FromObject(CDX_DATASOURCE(this)));
    AppData().Set("oDSourceCalendar", Value::FromObject(CDX_DATASOURCE(this, SettingText("DIR_Sistema"))));
    AppData().Set("oDataSourceTemp", Value::FromObject(CDX_DATASOURCE(this, SettingText("DIR_Temp"))));
  }
  SplashMessage("Listo.");
}

void App_VelkoSoftware::AdoDataSourceCreate(kit::XComponent& oSender) {
  xbase::GuardedStep(
      [&] {
        // Each of the three lines starts with these seven blanks.
        const std::string indent(7, ' ');
        oSender.Set("cConnect", Value::Text(indent + "Provider=Microsoft.Jet.OLEDB.4.0;\r\n" + indent + "Data Source=" +
                                            SettingText("DIR_CatSAT") + ";\r\n" + indent +
                                            "Extended Properties=Text;\r\n"));
      },
      [](const xbase::ErrorRef&) {});
}

void App_VelkoSoftware::App_VCreate() {
  const std::string image = SettingText("Desktop_Image");
  // Without an image setting, the desktop keeps its current background.
  if (image.empty()) return;
  const auto layout = DesktopLayoutNamed(SettingText("Desktop_Position"));
  // Any other position keeps the kit's own layout.
  SetBackgroundPicture(LoadDesktopPicture(image), layout.value_or(background_layout()));
}

void App_VelkoSoftware::StatusBar1Create() {
  kit::XStatusBar* bar = status_bar();
  if (bar == nullptr) return;
  bar->SetImageSize(19, 19);
  for (std::string_view name : kStatusPictures) {
    // Built with an explicit length, because a string_view does not promise a terminating null.
    const QString picture = QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
    bar->image_list().Add(picture, kit::PictureIcon(picture));
  }
}

void App_VelkoSoftware::ActiveStatusBar(kit::XStatusBar& bar) {
  using Kind = kit::XStatusBar::PanelKind;
  // Cargo is set only when it is still unset, so an offset already placed there is kept for
  // StatusPanel.
  if (bar.Get("Cargo").is_nil()) bar.Set("Cargo", Value::Integer(0));
  struct PanelSpec {
    int width;
    bool stretches;
    Kind kind;
    int image;
    bool centred;
    QString text;
  };
  // The station panel's text is "user:ip", converted from code page 1252.
  const QString station = kit::FromCp1252(VNETGETUSER() + ":" + VGETLOCALIP());
  const PanelSpec specs[] = {
      {140, false, Kind::kText, 0, false, MakersMark(QDate::currentDate().year())},
      {360, true, Kind::kText, 3, false, kit::FromCp1252(TrimmedText(Setting("EMPRESA_Nombre")))},
      {100, true, Kind::kText, 0, false, QString()},
      {170, false, Kind::kText, 2, true, station},
      {95, false, Kind::kDate, 1, true, QString()},
      {80, false, Kind::kText, 0, true, QStringLiteral("Ver.: ") + kit::FromCp1252(VAPPVERSION())},
      {90, false, Kind::kText, 4, true, QString()},
      {10, false, Kind::kText, 0, false, QString()},
  };
  // The new panels are appended after any that already exist. Every index below is relative to
  // first: first + n is a 0-based index for SetPanelClick, but a 1-based item number in the stored
  // values.
  const int first = static_cast<int>(bar.panels().size());
  for (size_t i = 0; i < std::size(specs); ++i) {
    const PanelSpec& spec = specs[i];
    const int panel = bar.AddPanel(spec.width, 0, spec.stretches, spec.kind);
    // kDate panels get no text of their own; the kit fills them.
    if (spec.kind == Kind::kText) bar.SetPanelText(panel, spec.text);
    bar.SetPanelImage(panel, spec.image);
    if (spec.centred) bar.SetPanelAlignment(panel, Qt::AlignCenter);
    // Every panel but the last is drawn raised.
    bar.SetPanelRaised(panel, i + 1 < std::size(specs));
  }
  // The user and station panels answer a click while their switches are on.
  bar.SetPanelClick(first + 2, kit::Handler::Block(Value::FromBlock(xbase::MakeNativeBlock([](std::span<const Value>) {
                      if (SettingIsOn("lMessages")) NEWMSG2ALL();
                      return Value();
                    }))));
  // A weak pointer, so the panel's block does not keep the frame alive.
  std::weak_ptr<xbase::Object> weak = weak_from_this();
  bar.SetPanelClick(first + 3, kit::Handler::Block(Value::FromBlock(xbase::MakeNativeBlock([weak](std::span<const Value>) {
                      auto frame = std::static_pointer_cast<App_VelkoSoftware>(weak.lock());
                      if (frame && SettingIsOn("lUserControlAccess")) frame->UsersOnLine();
                      return Value();
                    }))));
  // With first 0 these are the items 2, 6 and 7 that StatusPanel turns into indexes 1, 5 and 6
  // when Cargo is 0.
  AppData().Set("oPanEnterprise", Value::Integer(first + 2));
  Set("oTBUpdate", Value::Integer(first + kVersionPanel));
  AppData().Set("oStPaneltimbres", Value::Integer(first + 7));
  bar.Resize();
}

kit::XMenuBar* App_VelkoSoftware::menu_bar_object() const { return menu_bar(); }

kit::XReBar* App_VelkoSoftware::rebar() const {
  const Value value = Get("oReBar1");
  return value.is_object() ? dynamic_cast<kit::XReBar*>(&value.object()) : nullptr;
}

TToolBar* App_VelkoSoftware::tool_bar() const {
  const Value value = Get("oToolBar1");
  return value.is_object() ? dynamic_cast<TToolBar*>(&value.object()) : nullptr;
}

kit::XStatusBar* App_VelkoSoftware::status_bar() const {
  const Value value = Get("oStatusBar1");
  return value.is_object() ? dynamic_cast<kit::XStatusBar*>(&value.object()) : nullptr;
}

int App_VelkoSoftware::StatusPanel(int position) const {
  kit::XStatusBar* bar = status_bar();
  if (bar == nullptr) return -1;
  const Value cargo = bar->Get("Cargo");
  // For example, position 5 gives index 4 with Cargo 0 and index 6 with Cargo 2; a Cargo that is
  // not a number counts as 0.
  return position + (cargo.is_number() ? static_cast<int>(cargo.number()) : 0) - 1;
}

void VSETS() {
  // Spanish texts, code page 1252 with its collation, the epoch 2000, four-digit years and
  // "dd/mm/yyyy" are what the run time always uses (platform/xbase); nothing is left to set.
}

std::string VAPPVERSION() { return kit::Application().version(); }

void RegisterFrameFunctions() {
  // Both are registered with no parameters.
  xbase::RegisterFunction("VSETS", 0, xbase::Safety::kSafe, [](xbase::Call&) { VSETS(); });
  xbase::RegisterFunction("VAPPVERSION", 0, xbase::Safety::kSafe,
                          [](xbase::Call& call) { call.result() = Value::Text(VAPPVERSION()); });
}
