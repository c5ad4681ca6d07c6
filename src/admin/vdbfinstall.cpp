/*
 * Implements the installation window and its mode 1 routine for DBF tables. The mode in nProcess
 * picks the title, the button text and which switches show. Building is refused before anything
 * exists when admin::TableWorkMayOpen says no. While the window is built, background services are
 * paused and the installed databases are closed; Closed reopens them. On first show an lAuto
 * window runs its action and closes itself, and Button1Click runs the mode's routine once.
 * VERIFYDATAS and the registered VDBFINSTALL both open this window by name.
 */
#include "admin/vdbfinstall.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>

#include "admin/form_parts.h"
#include "admin/install_tables.h"
#include "admin/table_dictionary.h"
#include "admin/table_rebuild.h"
#include "admin/table_work_gate.h"
#include "admin/vinstallsql.h"
#include "admin/vnetwork.h"
#include "helpers/vappdata.h"
#include "helpers/vdatabases.h"
#include "helpers/vmiscellaneous.h"
#include "platform/kit/app/font_map.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/forms/x_container.h"
#include "platform/os/debug_output.h"
#include "platform/os/path.h"
#include "platform/xbase/call_by_name.h"
#include "platform/xbase/error.h"
#include "platform/xbase/registry.h"
#include "screen/controls/tcheckbox.h"
#include "screen/controls/teditbtn.h"
#include "screen/controls/tglassbtn.h"
#include "screen/controls/tmemo.h"
#include "screen/data/tdatasource.h"
#include "screen/data/vdbuse.h"
#include "screen/dialogs/msg_controls.h"
#include "screen/dialogs/vmessage.h"
#include "shell/background_services.h"

namespace {

using xbase::Value;

// Texts from AppData and the byte literals below are code page 1252, so they pass through here
// before reaching Qt.
QString Text1252(std::string_view text) { return kit::FromCp1252(text); }

// Any back end whose VRDD() name contains "SQL" takes the SQL layout and the SQL routines of modes
// 1 and 3.
bool SqlDriver() { return VRDD().find("SQL") != std::string::npos; }

// An error while opening or closing only writes a debug line, so building or closing the window
// goes on regardless.
void GuardInstalledDatabases(bool open) {
  xbase::GuardedStep([&] { open ? VOPENDATABASES() : VCLOSEDATABASES(); },
                     [](const xbase::ErrorRef& error) { os::DebugOutput("VDBFInstall: " + error->description); });
}

}  // namespace

VDBFInstall::VDBFInstall() : TForm(Kind::kDialog, Class()) {}

std::shared_ptr<const xbase::ClassInfo> VDBFInstall::Class() {
  // Built once as a function-local static; lAuto starts false and nProcess stays untyped until
  // Parameters sets it.
  static const auto info = xbase::ClassBuilder<VDBFInstall>("VDBFINSTALL", TForm::Class())
                               .Data("nProcess", xbase::MemberType::kAny)
                               .Data("lAuto", xbase::MemberType::kLogical, Value::Logical(false))
                               .Method("Parameters",
                                       [](xbase::Object& self, std::span<const Value> args) {
                                         auto& window = static_cast<VDBFInstall&>(self);
                                         // No argument or a non-number gives mode 1; a number is
                                         // truncated, so Parameters(2.7) selects mode 2.
                                         window.Parameters(args.empty() || !args[0].is_number()
                                                               ? 1
                                                               : static_cast<int>(args[0].number()));
                                         // Answering the window lets xbase calls chain on it.
                                         return window.SelfValue();
                                       })
                               .Build();
  return info;
}

std::shared_ptr<VDBFInstall> VDBFInstall::Make(int process) {
  auto window = std::make_shared<VDBFInstall>();
  window->Parameters(process);
  return window;
}

VDBFInstall& VDBFInstall::Parameters(int process) {
  Set("nProcess", Value::Integer(process));
  return *this;
}

int VDBFInstall::process() const {
  // An unset nProcess answers 0, which matches no mode: the default title, no per-mode
  // preparation, and Button1Click runs nothing.
  const Value value = Get("nProcess");
  return value.is_number() ? static_cast<int>(value.number()) : 0;
}

bool VDBFInstall::automatic() const {
  const Value value = Get("lAuto");
  // Only a logical true counts; a number or text in lAuto reads as false.
  return value.is_logical() && value.logical();
}

void VDBFInstall::set_automatic(bool automatic) { Set("lAuto", Value::Logical(automatic)); }

void VDBFInstall::New(const std::shared_ptr<kit::XControl>& parent) {
  const int mode = process();
  const QString title = mode == 2   ? QStringLiteral("Normalización de Datos")
                        : mode == 3 ? QStringLiteral("Importación de Datos")
                                    : QStringLiteral("Instalación de Datos");
  // Checked before TForm::New, so a refused window builds no controls and the flag makes
  // Button1Click return at once.
  if (!admin::TableWorkMayOpen(mode == 2 ? admin::kRightNormalize : admin::kRightInstall, title)) {
    refused_entry_ = true;
    return;
  }
  TForm::New(parent);
}

void VDBFInstall::CreateForm() {
  const int mode = process();
  SetCaption(mode == 2   ? QStringLiteral("Normalización de Datos")
             : mode == 3 ? QStringLiteral("Importación de Datos")
                         : QStringLiteral("Instalación de Datos"));
  // The fixed height is the sum of the stacked bands: banner 50, folder panel 70, log 233 and
  // button panel 60 give 413.
  widget()->setFixedSize(603, 413);
  // Every shared table of the process stays closed while the window is open.
  shell::PauseBackgroundServices();
  // The flag set next lets Closed reopen only what this window closed.
  GuardInstalledDatabases(false);
  closed_tables_ = true;

  oBanner1 = admin::MakeBanner(*this, QStringLiteral("Datos"), QRect(0, 0, 603, 50),
                               kit::MakeFont({QStringLiteral("Arial"), 26, true}));

  oBevel2 = kit::CreateControl<kit::XPanel>(*this);
  oBevel2->SetBounds(0, 50, 603, 70);
  oBevel2->widget()->setObjectName(QStringLiteral("oBevel2"));
  oBevel2->widget()->setStyleSheet(QStringLiteral(
      "#oBevel2 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgb(230, 236, 250),"
      " stop:1 rgb(176, 196, 222)); }"));
  oLabel1 = kit::CreateControl<kit::XLabel>(*oBevel2);
  oLabel1->SetBounds(10, 10, 100, 24);
  oLabel1->SetText(QStringLiteral("Directorio:"));
  oEditBtn1 = kit::CreateControl<TEditBtn>(*oBevel2);
  oEditBtn1->SetBounds(110, 8, 470, 26);
  // A missing or non-text DIR_Datos leaves the folder edit empty.
  const Value data_folder = AppData().HasMember("DIR_Datos") ? AppData().Get("DIR_Datos") : Value();
  SetFolder(data_folder.is_text() ? Text1252(data_folder.text()) : QString());
  oEditBtn1->SetEvent("OnBtnClick", kit::Handler::Block(Value::FromBlock(xbase::MakeNativeBlock(
                                        [this](std::span<const Value>) {
                                          EditBtn1BtnClick();
                                          return Value();
                                        }))));
  oCheckbox1 = kit::CreateControl<TCheckBox>(*oBevel2);
  oCheckbox1->SetBounds(110, 40, 160, 22);
  oCheckbox1->SetText(QStringLiteral("Versión D.O.S."));
  oCheckbox1->widget()->setToolTip(
      QStringLiteral("Marque si los datos vienen de la versión D.O.S.; se adaptan al importarlos."));
  oZap = kit::CreateControl<TCheckBox>(*oBevel2);
  oZap->SetBounds(290, 40, 260, 22);
  oZap->SetText(QStringLiteral("Eliminar datos actuales"));

  oMemo1 = std::make_shared<TMemo>();
  oMemo1->Create(*this);
  oMemo1->SetBounds(0, 120, 603, 233);
  oMemo1->widget()->setFont(kit::MakeFont({QStringLiteral("MS Sans Serif"), 12}));
  oMemo1->widget()->setStyleSheet(QStringLiteral("QPlainTextEdit { color: rgb(0, 0, 128); background: white; }"));
  if (auto* memo = qobject_cast<QPlainTextEdit*>(oMemo1->widget())) memo->setReadOnly(true);
  // The normalisation warning goes into the log itself, ahead of any output of the run.
  if (mode == 2) {
    Log("Esta opci\xF3n modificar\xE1 sus archivos de datos del Sistema.\r\n"
        "Antes de continuar realice un respaldo de sus datos.\r\n");
  }

  oBevel1 = kit::CreateControl<kit::XPanel>(*this);
  oBevel1->SetBounds(0, 353, 603, 60);
  oBevel1->widget()->setObjectName(QStringLiteral("oBevel1"));
  oBevel1->widget()->setStyleSheet(QStringLiteral("#oBevel1 { background: rgb(0, 128, 128); }"));
  const QFont button_font = kit::MakeFont({QStringLiteral("Arial"), 22});
  oButton1 = MakeMsgButton(*oBevel1, MsgButtonKind::kAccept,
                           mode == 2   ? QStringLiteral("Normalizar")
                           : mode == 3 ? QStringLiteral("Importar")
                                       : QStringLiteral("Instalar"),
                           QRect(20, 8, 220, 44), button_font);
  // With no modal result the accept button does not close the window, so the log stays readable
  // after the action.
  oButton1->set_modal_result(kit::kResultNone);
  oButton1->SetEvent("OnClick", kit::Handler::Block(Value::FromBlock(xbase::MakeNativeBlock(
                                    [this](std::span<const Value>) {
                                      Button1Click();
                                      return Value();
                                    }))));
  oButton2 = MakeMsgButton(*oBevel1, MsgButtonKind::kCancel, QStringLiteral("Cancelar"), QRect(363, 8, 220, 44),
                           button_font);

  // The preparation by mode.
  if (mode == 1) {
    // Mode 1 hides the DOS switch; the warning box appears only when a person is watching.
    oCheckbox1->widget()->hide();
    oCheckbox1->SetEnabled(false);
    if (!automatic()) {
      VMSGINFO(QStringLiteral("Este Proceso puede Eliminar Toda su información Actual.\r\n"
                              "Haga un Respaldo antes de Proceder"),
               QStringLiteral("Instalación de Datos"));
    }
    // A SQL installation needs no folder, so the edit hides and the zap switch is relabelled to
    // drop tables; on DBF the zap switch hides.
    if (SqlDriver()) {
      oEditBtn1->widget()->hide();
      oZap->SetText(QStringLiteral("Eliminar Tablas Existentes"));
      oLabel1->SetBounds(10, 10, 300, 24);
      oLabel1->SetText(QStringLiteral("Instalación a Servidor SQL"));
    } else {
      oZap->widget()->hide();
      oZap->SetEnabled(false);
    }
  } else if (mode == 2) {
    oZap->widget()->hide();
    oZap->SetEnabled(false);
  } else if (mode == 3 && SqlDriver()) {
    // The import into a SQL server adds the rows as they are: neither switch applies.
    for (const auto& box : {oCheckbox1, oZap}) {
      box->widget()->hide();
      box->SetEnabled(false);
    }
  }
  // A weak pointer keeps the callback from reviving a window that is already gone.
  admin::OnFirstShow(widget(), [self = std::weak_ptr<xbase::Object>(weak_from_this())] {
    if (auto window = std::static_pointer_cast<VDBFInstall>(self.lock())) window->FormShow();
  });
}

void VDBFInstall::FormShow() {
  // The first show alone counts, so later re-shows never run the action twice.
  if (shown_) return;
  shown_ = true;
  // An unattended window refused by other users closes itself; an interactive one stays open with
  // its button disabled.
  if (Refused()) {
    if (automatic()) Close(true);
    return;
  }
  if (!automatic()) return;
  // Clearing lAuto and setting automatic_run_ first makes was_automatic() true for the routines
  // while they run.
  set_automatic(false);
  automatic_run_ = true;
  Button1Click();
  Close(true);
}

bool VDBFInstall::Refused() {
  // A refusal is remembered, but a clear check is repeated at each later call.
  if (refused_) return true;
  if (!admin::OtherUsersLoggedIn()) return false;
  refused_ = true;
  oButton1->SetEnabled(false);
  // Unattended runs never raise a box; the reason goes to the debug output.
  if (automatic() || automatic_run_) {
    os::DebugOutput("VDBFInstall: otros usuarios conectados; no se instala nada");
  } else {
    admin::ShowOtherUsersLoggedIn();
  }
  return true;
}

void VDBFInstall::Closed() {
  // The flag is reset, so a second Closed does not reopen the databases again.
  if (closed_tables_) {
    closed_tables_ = false;
    shell::ResumeBackgroundServices();
    GuardInstalledDatabases(true);
  }
  TForm::Closed();
}

void VDBFInstall::Button1Click() {
  // done_ comes first, so the logged-in check is skipped once the action has run.
  if (done_ || refused_entry_ || Refused()) return;
  done_ = true;
  oButton1->SetEnabled(false);
  // The focus goes to the closing button, not to the log, which would show itself selected.
  oButton2->widget()->setFocus();
  switch (process()) {
    case 1:
      // The switches are frozen before the routine reads them from oWindow.
      oCheckbox1->SetEnabled(false);
      oZap->SetEnabled(false);
      if (SqlDriver()) {
        _INSTALARSQL(*this);
      } else {
        _INSTALAR(*this);
      }
      break;
    case 2:
      oZap->SetEnabled(false);
      _DBUPDATE(*this);
      break;
    case 3:
      if (SqlDriver()) {
        _IMPORTSQL(*this);
      } else {
        _IMPORT(*this);
      }
      break;
    default:
      break;
  }
  // Any mode, even an unknown one, turns Cancel into Cerrar, since the run cannot be undone.
  oButton2->SetText(QStringLiteral("Cerrar"));
}

void VDBFInstall::EditBtn1BtnClick() {
  // A cancelled dialog answers an empty string and the folder stays as it was.
  const QString chosen = QFileDialog::getExistingDirectory(widget(), QStringLiteral("Búsqueda:"), Folder());
  if (chosen.isEmpty()) return;
  // A trailing separator is ensured: "C:/Datos" becomes "C:/Datos/", while "C:/Datos/" is kept.
  SetFolder(chosen.endsWith(QLatin1Char('/')) || chosen.endsWith(QLatin1Char('\\')) ? chosen
                                                                                     : chosen + QLatin1Char('/'));
}

void VDBFInstall::Log(std::string_view text) {
  // Before CreateForm makes the memo, log text is dropped.
  if (oMemo1) admin::AppendLog(oMemo1->widget(), text);
}

QString VDBFInstall::LogText() const { return oMemo1 ? admin::LogText(oMemo1->widget()) : QString(); }

QString VDBFInstall::Folder() const { return oEditBtn1 ? oEditBtn1->text() : QString(); }

void VDBFInstall::SetFolder(const QString& folder) {
  if (oEditBtn1) oEditBtn1->SetValue(kit::TextValue(folder));
}

void _INSTALAR(VDBFInstall& oWindow) {
  os::Env* env = admin::DataSourceEnv();
  admin::Dictionary dictionary;
  // A missing or damaged dictionary only shows its box; no folder is created and no table is
  // touched.
  if (!admin::ReadDictionaryOrSay(*env, dictionary, QStringLiteral("Archivo de Normalización o Instalación no Existe"),
                                  QStringLiteral("Error de Sistema"))) {
    return;
  }
  const std::string folder = admin::NativeFolder(kit::ToCp1252(oWindow.Folder()));
  // The folder is created when absent; a failure here is ignored and left for InstallTables to
  // report.
  if (!env->FolderExists(folder)) (void)env->CreateFolders(folder);

  const Value declarations = admin::ProductDeclarations(false);

  admin::InstallHooks hooks;
  hooks.log = [&](std::string_view text) { oWindow.Log(text); };
  hooks.process_events = admin::ProcessPendingEvents;
  // Unattended runs leave the replace question unset, so no box can block them.
  if (!oWindow.was_automatic()) {
    hooks.confirm_replace = [](const std::vector<std::string>& existing) {
      std::string names;
      // Names are joined with ", ": {"A", "B"} becomes "A, B".
      for (const std::string& name : existing) names += (names.empty() ? "" : ", ") + name;
      // The literal is split after the last hex escape because the following D is a hex digit and
      // would otherwise be read into that escape.
      return VMSGYESNO(Text1252("Las siguientes tablas ya existen y ser\xE1n reemplazadas; su informaci\xF3n se "
                                "perder\xE1:\r\n" +
                                names + "\r\n\xBF" "Desea reemplazarlas?"),
                       QString(), kMsgDefaultNo);
    };
  }
  admin::InstallOutcome outcome;
  {
    // The busy cursor lives only for InstallTables and is gone before the closing box appears.
    admin::BusyCursor busy;
    outcome = admin::InstallTables(dictionary, folder, declarations, env, hooks);
  }
  if (outcome.complete()) {
    VMSGINFO(QStringLiteral("Instalación Finalizada"));
  } else {
    VMSGSTOP(Text1252(admin::IncompleteInstallText(outcome)));
  }
  if (xbase::IsLinked("VUSERFIRST")) {
    // The first-user dialog opens over this window, modal to it: meanwhile this window takes
    // no clicks.
    std::vector<std::pair<std::shared_ptr<kit::XControl>, bool>> controls;
    // Each control's own enabled state is recorded, so controls that were disabled, such as the
    // action button, stay disabled when restored.
    for (const auto& control : oWindow.controls()) {
      controls.emplace_back(control, control->enabled());
      control->SetEnabled(false);
    }
    // An error inside VUSERFIRST only writes a debug line; the controls are re-enabled either way.
    xbase::GuardedStep(
        [&] {
          Value args[] = {oWindow.SelfValue()};
          xbase::CallFunction("VUSERFIRST", args);
        },
        [](const xbase::ErrorRef& error) { os::DebugOutput("VUSERFIRST: " + error->description); });
    for (const auto& [control, enabled] : controls) control->SetEnabled(enabled);
  }
}

void VERIFYDATAS() {
  // A missing RDD counts as "DBFCDX"; any back end other than DBFCDX or ADS returns without
  // checking.
  const Value rdd = AppData().HasMember("RDD") ? AppData().Get("RDD") : Value::Text("DBFCDX");
  if (!rdd.is_text() || (rdd.text() != "DBFCDX" && rdd.text() != "ADS")) return;
  const Value dir = AppData().HasMember("DIR_Datos") ? AppData().Get("DIR_Datos") : Value();
  TCdxDataSource source(admin::NativeFolder(dir.is_text() ? dir.text() : ""), admin::DataSourceEnv());
  const Value tables = source.GetTables(std::string("*").append(VDBFILEEXT()));
  // A listing that is not an array or holds any table returns; only an empty array opens the
  // window.
  if (!tables.is_array() || !tables.array().empty()) return;
  auto window = VDBFInstall::Make(1);
  // The window opens interactive, with lAuto left false, over the main form.
  window->New(kit::XForm::MainForm());
  window->ShowModal();
}

namespace admin {

void RegisterInstallFunctions() {
  using xbase::Call;
  using xbase::Safety;
  RegisterRebuildLeftovers();
  xbase::RegisterFunction("VERIFYDATAS", 0, Safety::kFullOnly, [](Call&) { VERIFYDATAS(); });
  // Arguments are nProcess (default 1), lAuto (default false) and a parent used only when it is a
  // control; the result is ShowModal's answer as an integer.
  xbase::RegisterFunction("VDBFINSTALL", 3, Safety::kFullOnly, [](Call& call) {
    auto window = VDBFInstall::Make(static_cast<int>(call.NumberOr(0, 1)));
    window->set_automatic(call.LogicalOr(1, false));
    std::shared_ptr<kit::XControl> parent;
    if (call.arg(2).is_object()) parent = std::dynamic_pointer_cast<kit::XControl>(call.arg(2).object_ref());
    window->New(parent);
    call.result() = Value::Integer(window->ShowModal());
  });
}

}  // namespace admin
